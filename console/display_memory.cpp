#include "console/display_memory.h"

namespace {
unsigned char display[kDisplaySize];
} // namespace

unsigned char* displayMemory() {
    return display;
}
