/*
 * Turns seconds and nanoseconds into one number: 5 s and 250000000 ns give 5.25.
 */
#include "posix/clock.h"

#include <time.h>

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
