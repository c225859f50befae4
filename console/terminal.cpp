#include "console/terminal.h"

#include "console/cleanup.h"
#include "console/failure.h"
#include "console/signals.h"
#include "console/terminal_mode.h"

#include <cstdlib>
#include <new>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr char kCursorVisible[] = "\x1b[?25h";

TerminalSize known{80, 25}; // the window's size as last asked
bool atexitRegistered = false;
bool leaveWritten = false;

// An exit that no stop came before (or one that did: it changes nothing then).
void leaveAtExit() {
    runCleanups();
    stopTerminal();
}
} // namespace

void startTerminal() {
    if (modeState() != ModeState::Off) return;
    startSignalHandlers();
    std::set_new_handler(outOfMemoryStop);
    if (!atexitRegistered) {
        std::atexit(leaveAtExit);
        atexitRegistered = true;
    }
    leaveWritten = false;
    enterRawMode();
}

void stopTerminal() {
    holdLastOutput(leaveWritten ? "" : kLeaveTerminal);
    leaveWritten = true;
    flushOut();
    leaveRawMode(true);
}

void suspendTerminal() {
    holdOut(kLeaveTerminal);
    flushOut(); // before the child writes
    suspendRawMode();
}

void resumeTerminal() {
    setWindowSizeKnown(false); // a child may have had the terminal in a process group of its own
    resumeRawMode();
    // A program may have hidden the cursor; what kestra writes next has it showing.
    writeOut(kCursorVisible);
}

bool consoleInteractive() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool keyboardIsTerminal() {
    return isatty(STDIN_FILENO);
}

TerminalSize terminalSize() {
    if (windowSizeKnown()) return known;
    // Kept only while the handlers that forget it are set or their signals held back. Marked
    // known before it is asked: a resize during the ioctl has it asked again next time.
    if (modeState() != ModeState::Off) setWindowSizeKnown(true);
    winsize size{};
    TerminalSize result{80, 25};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        if (size.ws_col > 0) result.columns = size.ws_col;
        if (size.ws_row > 0) result.rows = size.ws_row;
    }
    known = result;
    return result;
}
