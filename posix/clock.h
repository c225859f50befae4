// The time, for measuring waits.
#pragma once

// Seconds on the monotonic clock: only differences mean anything.
double now();
