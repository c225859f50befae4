#include "console/failure.h"

#include "console/cleanup.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/signals.h"
#include "console/terminal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
// Set once a stop is under way: a failure met while stopping (the input ending
// during the key wait, say) ends the run at once, with the status first chosen.
bool stopping = false;
int stopStatus = kExitNormal;
bool transferFailed = false;

[[noreturn]] void leaveTerminal(int status) {
    runCleanups();     // what a feature left behind (a copy of DSZ not deleted yet)
    stopTerminal();    // the default rendition, a visible cursor, the mode found at start
    std::exit(status); // closes every open file
}

void beginStop(int status) {
    if (stopping) leaveTerminal(stopStatus);
    stopping = true;
    stopStatus = status;
    keepScreenAsShown();
}

constexpr char kKeyRequest[] = "\r\nHit any key to return to system";

std::string shownReport; // the failure report that the key wait shows

// After a resize or a stop and continue at a failure's key wait: the report and the
// request on a cleared screen (what was under them is no part of display memory).
void paintReportAgain() {
    const Colours colours = currentColours();
    writeOut(sgrForColours(colours.foreground, colours.background) + "\x1b[2J\x1b[H" + shownReport +
             kKeyRequest);
}

// `report`: the failure report shown, painted again when the screen must be; "" leaves
// the screen as it is then.
void waitForKeyAtConsole(const std::string& report) {
    if (!consoleInteractive()) return;
    resumeTerminal(); // the key is taken raw and unechoed, even right after a child
    // Keys typed before the request are dropped first, so a key pressed once the
    // request shows is never dropped with them.
    discardTypeAhead();
    writeOut(kKeyRequest);
    if (!report.empty()) {
        shownReport = report;
        setRepaint(paintReportAgain);
        paintScreensAgain();
    }
    readKey();
    writeOut("\r\n");
}

std::uint16_t fileHash(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}
} // namespace

std::string_view failureMessage(Failure failure) {
    switch (failure) {
    case Failure::FileNotFound: return "File not found";
    case Failure::PathNotFound: return "Path not found";
    case Failure::PathFileAccessError: return "Path/File access error";
    case Failure::PermissionDenied: return "Permission denied";
    case Failure::InputPastEndOfFile: return "Input past end of file";
    case Failure::BadFileMode: return "Bad file mode";
    case Failure::IllegalFunctionCall: return "Illegal function call";
    case Failure::OutOfMemory: return "Out of memory";
    case Failure::DiskNotReady: return "Disk not ready";
    case Failure::DiskMediaError: return "Disk-media error";
    case Failure::DeviceIoError: return "Device I/O error";
    }
    return "Device I/O error";
}

// The source file's name (not its directory, so every build gives the same
// value) and the line of the failing step.
std::string codeLocation(const Where& where) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", fileHash(where.file), where.line & 0xFFFFu);
    return text;
}

std::string failureReport(Failure failure, const Where& where) {
    return "\r\n" + std::string(failureMessage(failure)) + " in " + "module " + "KESTRA  " +
           " at address " + codeLocation(where) + "\r\n";
}

void noteTransferFailed() {
    transferFailed = true;
}

void stop() {
    const int status = transferFailed ? kExitTransferFailed : kExitNormal;
    beginStop(status);
    leaveTerminal(status);
}

void failureStop(Failure failure, std::string_view detail, Where where) {
    beginStop(kExitFailure);
    std::string report = failureReport(failure, where);
    // A file's name may hold any byte: none of them reaches the terminal as a control.
    for (char c : detail)
        report += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    report += "\r\n";
    writeOut(report);
    waitForKeyAtConsole(report);
    leaveTerminal(kExitFailure);
}

void outOfMemoryStop() {
    std::set_new_handler(nullptr); // a report that can't be made either ends in an abort
    failureStop(Failure::OutOfMemory, "the system has no memory left for kestra");
}

void breakStop() {
    beginStop(kExitBreak);
    waitForKeyAtConsole("");
    leaveTerminal(kExitBreak);
}
