// Placeholder implementations, replaced subsystem by subsystem.
#include "console/failure.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/terminal.h"

#include <cstdlib>
#include <unistd.h>

void startTerminal() {}
void stopTerminal() {}
void suspendTerminal() {}
void resumeTerminal() {}
bool consoleInteractive() { return isatty(0) && isatty(1); }
bool keyboardIsTerminal() { return isatty(0); }
void writeOut(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(1, bytes.data(), bytes.size());
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}
TerminalSize terminalSize() { return {80, 25}; }

std::string pollKey() { return ""; }
void waitForKeyboard() {}
std::string readKey() { return ""; }
void discardTypeAhead() {}

std::string promptLine(std::string_view) { return ""; }
EditResult applyEditKey(LineEdit&, const std::string&) { return EditResult::Unchanged; }

std::string_view failureMessage(Failure) { return "Failure"; }
std::string codeLocation(const std::source_location&) { return "0000:0000"; }
std::string failureReport(Failure, const std::source_location&) { return ""; }
void stop() { std::exit(kExitNormal); }
void failureStop(Failure, std::source_location) { std::exit(kExitFailure); }
void breakStop() { std::exit(kExitBreak); }
