#pragma once
// The stand-in's own progress line, for protocol programs that show none (G-Kermit): the
// bytes so far, the rate and, when the size is known, the time left. Written over itself
// once a second on standard error.
#include "standins/receive/receive_area.h"

#include <cstdint>
#include <string>

// Pure: "1234567 bytes, 9600 bytes/s, 12 s left" (total < 0: not known).
std::string progressText(std::int64_t bytes, double seconds, std::int64_t total);

struct OwnProgress {
    bool shown = false;
    double started = 0;
};

// A new sample: bytes moved so far, the time since the start.
void showOwnProgress(OwnProgress& progress, std::int64_t bytes, double seconds, std::int64_t total);
// What a receive has received so far: the files in its area, less the copies a resume
// started with.
std::int64_t receivedBytes(const ReceiveArea& area);

// Ends the line, when one was shown.
void endOwnProgress(OwnProgress& progress);
