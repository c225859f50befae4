#pragma once
// What one run of a stand-in did, file by file: shown as the summary at its end and
// appended to the transfer log.
#include <cstdint>
#include <string>
#include <vector>

struct FileReport {
    std::string name;        // the file's own name
    std::string where;       // its path as the user named the directory, or as named to send
    std::string fullPath;    // absolute, for the log
    std::int64_t bytes = -1; // -1: not known
    std::string result;      // "received", "sent", "kept as NAME.0", "not sent", ...
    bool good = false;
    bool recovered = false; // left by an interrupted receive and settled by this run
};

struct TransferReport {
    std::string program;  // "dsz"
    std::string protocol; // "ZMODEM"
    bool sending = false;
    bool directionKnown = true;
    int port = 0;
    std::string device;
    double seconds = 0;
    std::vector<FileReport> files;
    bool good = false;
    std::string outcome; // the run as a whole: "complete", "refused: ...", "failed: ..."
};

// The summary: one line a file (name, size, where, result), then the totals.
std::vector<std::string> summaryLines(const TransferReport& report);

// One log line a file (a run without files gets one line of its own): time, program and
// protocol, direction, port and device, full path, bytes, seconds, result, separated by
// tabs. Control characters, tabs and backslashes in texts are written as \xNN.
std::vector<std::string> logLines(const TransferReport& report, const std::string& isoTime);

// The log file that KESTRA_LOG names, else $XDG_STATE_HOME/kestra/transfers.log, else
// ~/.local/state/kestra/transfers.log; empty when none can be told.
std::string transferLogPath(const char* kestraLog, const char* xdgStateHome, const char* home);

// Appends the report's lines; a log that can't be written is one line of warning, never a
// failed transfer.
void appendTransferLog(const TransferReport& report);
