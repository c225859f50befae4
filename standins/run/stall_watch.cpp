/*
 * Compares each sample with the one before it, and its written count with the oldest of up to ten
 * earlier ones, a history the caller keeps in ProgressWatch between calls. The first call only
 * sets the baseline and returns false.
 */
#include "standins/run/stall_watch.h"

bool sampleShowsProgress(ProgressWatch& watch, const ProgressSample& now, bool sending) {
    bool progress = false;
    if (watch.started) {
        progress = now.filesSignature != watch.last.filesSignature;
        if (now.haveIo && watch.last.haveIo) {
            if (now.readBytes > watch.last.readBytes) progress = true;
            if (!watch.recentWritten.empty() &&
                now.writtenBytes >= watch.recentWritten.front() + kWrittenPerWindow)
                progress = true;
        } else if (sending) {
            progress = true;
        }
    }
    watch.started = true;
    watch.last = now;
    watch.recentWritten.push_back(now.writtenBytes);
    if (watch.recentWritten.size() > kWindowSamples) watch.recentWritten.pop_front();
    return progress;
}

int stallSecondsSetting(const char* value) {
    if (value == nullptr || value[0] == '\0') return 60;
    long seconds = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        // The limit is tested before multiplying, so seconds stays at or below 10000009 and fits a
        // 32-bit long.
        if (*c < '0' || *c > '9' || seconds > 1000000) return -1;
        seconds = seconds * 10 + (*c - '0');
    }
    return seconds > 1000000 ? -1 : static_cast<int>(seconds);
}
