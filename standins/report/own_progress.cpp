/*
 * Builds a progress line from a byte count, the elapsed seconds and a total, and redraws it in
 * place through sayBlock. The line stays open, without a newline, until endOwnProgress closes it;
 * shown records that one is open. For a receive, the count comes from the file sizes in the area.
 */
#include "standins/report/own_progress.h"

#include "standins/report/message.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

std::string progressText(std::int64_t bytes, double seconds, std::int64_t total) {
    std::string text = std::to_string(bytes) + " bytes";
    if (total > 0)
        text += " of " + std::to_string(total) + " (" + std::to_string(bytes * 100 / total) + "%)";
    // Waiting for a first byte also keeps the rate, a divisor below, above zero. 1000000 of
    // 1500000 bytes in 100 seconds gives 66%, 10000 bytes/s and 50 s left.
    if (seconds >= 1 && bytes > 0) {
        double rate = static_cast<double>(bytes) / seconds;
        text += ", " + std::to_string(static_cast<std::int64_t>(rate)) + " bytes/s";
        if (total > bytes)
            text += ", " +
                    std::to_string(static_cast<std::int64_t>(
                        static_cast<double>(total - bytes) / rate + 0.5)) +
                    " s left";
    }
    return text;
}

void showOwnProgress(OwnProgress& progress, std::int64_t bytes, double seconds,
                     std::int64_t total) {
    // Erased to the end of the line: a shorter line leaves nothing of the longer one before.
    sayBlock(("\r" + std::string(messageProgram()) + ": " + progressText(bytes, seconds, total) +
              "\x1b[K")
                 .c_str());
    progress.shown = true;
}

void endOwnProgress(OwnProgress& progress) {
    if (progress.shown) sayBlock("\n");
    progress.shown = false;
}

std::int64_t receivedBytes(const ReceiveArea& area) {
    std::int64_t bytes = 0;
    DIR* d = opendir(area.scratch.c_str());
    if (d == nullptr) return 0;
    while (dirent* entry = readdir(d)) {
        struct stat st {};
        if (fstatat(dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            bytes += static_cast<std::int64_t>(st.st_size);
    }
    closedir(d);
    // The loop above counted a resume's copy in full: a 700-byte file begun as a 500-byte copy
    // must count as 200.
    for (const KeptCopy& copy : area.copies)
        bytes -= static_cast<std::int64_t>(copy.size);
    return bytes < 0 ? 0 : bytes;
}
