// The ways a run ends: the normal stop, the failure stop and the Break stop.
// No operation hands a failure back to its caller; each failing step ends the
// run here, naming its message and the place in the program that failed.
#pragma once
#include "console/where.h"
#include <string>
#include <string_view>

enum class Failure {
    FileNotFound,
    PathNotFound,
    PathFileAccessError,
    PermissionDenied,
    InputPastEndOfFile,
    BadFileMode,
    IllegalFunctionCall,
    OutOfMemory,
    DiskNotReady,
    DiskMediaError,
    DeviceIoError,
};

// Exit statuses: a script that starts kestra can tell a failed run from a finished one.
constexpr int kExitNormal = 0;
constexpr int kExitFailure = 1;
constexpr int kExitTransferFailed = 2; // the command that ran the transfer program failed
constexpr int kExitBreak = 130;

std::string_view failureMessage(Failure failure);

// "SSSS:OOOO", four upper-case hexadecimal digits, a colon and four more,
// identifying the failing step.
std::string codeLocation(const Where& where);

// The report line with its line breaks:
// "\r\n" message " in " "module " "KESTRA  " " at address " location "\r\n".
std::string failureReport(Failure failure, const Where& where);

// From here on the normal stop exits with kExitTransferFailed.
void noteTransferFailed();

// Leaves the terminal's default rendition, a visible cursor and its input mode;
// writes nothing else and exits 0, or kExitTransferFailed after noteTransferFailed.
[[noreturn]] void stop();

// Writes the report and under it `detail`, a line that says what failed in the user's
// terms (the file or directory and the system's reason); closes files, at the console
// waits for a key after "Hit any key to return to system", and exits with kExitFailure.
[[noreturn]] void failureStop(Failure failure, std::string_view detail,
                              Where where = Where::here());

// An allocation that failed: the failure stop with "Out of memory", never an abort.
// startTerminal makes it the handler of failed allocations.
[[noreturn]] void outOfMemoryStop();

// Ctrl+C while a reply is edited, once promptLine has written "*Break*" behind the
// reply: as the failure stop from closing files on, exiting with kExitBreak.
[[noreturn]] void breakStop();
