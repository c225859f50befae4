/*
 * Appends a run to a tab-separated log that several processes may share. The path is chosen from
 * the environment first, and without one nothing is built. The lines are then put together in
 * memory, with their texts escaped, and written in a single call to a file opened for appending. A
 * missing path, a failed open and a short write each end in a warning, and the caller gets no
 * result to check.
 */
#include "standins/report/transfer_report.h"

#include "standins/report/message.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Works byte by byte: a tab becomes \x09 and a backslash \x5C, so a name can't add a column or a
// line, and an escape can't be confused with a name's own text. Bytes from 0x80 up pass unchanged,
// which keeps UTF-8 names readable.
std::string field(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Plain char may be signed, and a byte from 0x80 up would then compare below 0x20.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::string isoNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso = text;
    // +0100 as +01:00, the extended form of the rest of the stamp.
    if (iso.size() > 5 && (iso[iso.size() - 5] == '+' || iso[iso.size() - 5] == '-'))
        iso.insert(iso.size() - 2, ":");
    return iso;
}

// Makes the directories above path that are missing.
bool makeParents(const std::string& path) {
    // Starting at 1 skips the root's slash; the part after the last slash is the file itself and
    // is not made.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string dir = path.substr(0, at);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

} // namespace

std::vector<std::string> logLines(const TransferReport& report, const std::string& isoTime) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", report.seconds);
    std::string head = isoTime + "\t" + field(report.program + " " + report.protocol) + "\t" +
                       (!report.directionKnown ? "-"
                        : report.sending       ? "send"
                                               : "receive") +
                       "\t" + field("port " + std::to_string(report.port) + " " + report.device);
    std::vector<std::string> lines;
    for (const FileReport& file : report.files)
        lines.push_back(head + "\t" + field(file.fullPath) + "\t" +
                        (file.bytes < 0 ? "-" : std::to_string(file.bytes)) + "\t" + seconds +
                        "\t" + field(file.result));
    if (report.files.empty())
        lines.push_back(head + "\t-\t-\t" + seconds + "\t" + field(report.outcome));
    return lines;
}

std::string transferLogPath(const char* kestraLog, const char* xdgStateHome, const char* home) {
    if (kestraLog != nullptr && *kestraLog != '\0') return kestraLog;
    // A relative value is passed over here, while KESTRA_LOG is taken as it is.
    if (xdgStateHome != nullptr && *xdgStateHome == '/')
        return std::string(xdgStateHome) + "/kestra/transfers.log";
    if (home != nullptr && *home == '/')
        return std::string(home) + "/.local/state/kestra/transfers.log";
    return "";
}

void appendTransferLog(const TransferReport& report) {
    std::string path = transferLogPath(std::getenv("KESTRA_LOG"), std::getenv("XDG_STATE_HOME"),
                                       std::getenv("HOME"));
    if (path.empty()) {
        say("warning: no transfer log (set KESTRA_LOG or HOME)");
        return;
    }
    std::string text;
    for (const std::string& line : logLines(report, isoNow()))
        text += line + "\n";
    // A path from KESTRA_LOG gets no directories made for it. The result can go unused, as open
    // then fails and the warning says why.
    if (std::getenv("KESTRA_LOG") == nullptr) makeParents(path);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        say("warning: the transfer log " + path + " cannot be written: " + std::strerror(errno));
        return;
    }
    // One write, so that the lines of two stand-ins never interleave.
    ssize_t n = write(fd, text.data(), text.size());
    // Kept before close, which may change errno.
    int error = errno;
    close(fd);
    // A short write sets no errno, so it is reported as a full disk.
    if (n != static_cast<ssize_t>(text.size()))
        say("warning: the transfer log " + path +
            " cannot be written: " + std::strerror(n < 0 ? error : ENOSPC));
}
