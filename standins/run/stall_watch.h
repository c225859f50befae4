#pragma once
// When a running transfer counts as making progress. Sampled once a second from the bytes
// the relay passed each way (relay.h) and the files received so far.
//
// Progress is any byte from the line (the peer is alive), a change in the
// received files, or at least kWrittenPerWindow bytes written within the last kWindowSamples
// samples. A program on a dead line only repeats its short handshakes now and then, which
// stays far below that; a sender streams a file well above it even at 1200 bit/s.
#include <cstdint>
#include <deque>
#include <string>

struct ProgressSample {
    bool haveIo = false; // the byte counts are known
    std::uint64_t readBytes = 0;
    std::uint64_t writtenBytes = 0;
    std::uint64_t filesSignature = 0; // changes whenever a received file does
};

struct ProgressWatch {
    bool started = false;
    ProgressSample last;
    std::deque<std::uint64_t> recentWritten;
};

constexpr std::uint64_t kWrittenPerWindow = 512;
constexpr std::size_t kWindowSamples = 10;

// Takes the next sample; true when it shows progress. Without I/O counters a send can't be
// judged and always counts as progress; a receive is judged by its files alone.
bool sampleShowsProgress(ProgressWatch& watch, const ProgressSample& now, bool sending);

// The watchdog's limit from KESTRA_STALL_SECONDS: 60 when unset or empty, 0 (no watchdog)
// for "0", -1 when the text is not a whole number of seconds.
int stallSecondsSetting(const char* value);
