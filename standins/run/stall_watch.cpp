#include "standins/run/stall_watch.h"

namespace {

bool counterAfter(const std::string& text, const char* name, std::uint64_t& value) {
    std::string key = std::string(name) + ":";
    std::size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') break;
        at += key.size();
    }
    if (at == std::string::npos) return false;
    at += key.size();
    while (at < text.size() && text[at] == ' ')
        ++at;
    std::size_t digits = 0;
    value = 0;
    while (at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9')
        value = value * 10 + static_cast<std::uint64_t>(text[at + digits++] - '0');
    return digits > 0;
}

} // namespace

bool parseProcIo(const std::string& text, std::uint64_t& readBytes, std::uint64_t& writtenBytes) {
    return counterAfter(text, "rchar", readBytes) && counterAfter(text, "wchar", writtenBytes);
}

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
        if (*c < '0' || *c > '9' || seconds > 1000000) return -1;
        seconds = seconds * 10 + (*c - '0');
    }
    return seconds > 1000000 ? -1 : static_cast<int>(seconds);
}
