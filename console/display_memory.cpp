#include "console/display_memory.h"

namespace {
// On a page of its own: the first screen, at the start of it, touches one page, not two.
alignas(4096) unsigned char display[kDisplaySize];
unsigned long changes = 0;
} // namespace

unsigned char* displayMemory() {
    return display;
}

void noteDisplayMemoryChange() {
    ++changes;
}

unsigned long displayMemoryChanges() {
    return changes;
}
