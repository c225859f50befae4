#include "console/display_memory.h"

namespace {
// On a page of its own: the first screen, at the start of it, touches one page, not two.
alignas(4096) unsigned char display[kDisplaySize];
} // namespace

unsigned char* displayMemory() {
    return display;
}
