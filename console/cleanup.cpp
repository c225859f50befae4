#include "console/cleanup.h"

#include <csignal>

namespace {
// Plain data, read by the signal handlers. A few features at most ever add one.
constexpr int kMaxCleanups = 8;
void (*volatile cleanups[kMaxCleanups])() = {};
volatile std::sig_atomic_t cleanupCount = 0;
} // namespace

void addCleanup(void (*cleanup)()) {
    for (int i = 0; i < cleanupCount; ++i)
        if (cleanups[i] == cleanup) return;
    if (cleanupCount == kMaxCleanups) return;
    cleanups[cleanupCount] = cleanup; // written before it is counted
    cleanupCount = cleanupCount + 1;
}

void runCleanups() {
    for (int i = 0; i < cleanupCount; ++i)
        cleanups[i]();
}
