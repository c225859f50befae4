// Placeholder implementations, replaced subsystem by subsystem.
#include "console/display.h"
#include "console/failure.h"
#include "console/key_decoder.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/reply.h"
#include "console/terminal.h"

#include <cstdlib>
#include <unistd.h>

// Answers the console calls with fixed values and leaves the terminal's mode alone: key reads come
// back empty and the size is 80 by 25. Output goes through writeOut to descriptor 1, setColours
// and currentColours share one static pair, and the three stops leave through std::exit.
void startTerminal() {}
void stopTerminal() {}
void suspendTerminal() {}
void resumeTerminal() {}
bool consoleInteractive() { return isatty(0) && isatty(1); }
bool keyboardIsTerminal() { return isatty(0); }
void writeOut(std::string_view bytes) {
    // write may take fewer bytes than asked: if 4 of 10 go out, the loop comes round with the
    // other 6.
    while (!bytes.empty()) {
        ssize_t n = write(1, bytes.data(), bytes.size());
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}
TerminalSize terminalSize() { return {80, 25}; }

// Looks at the first byte alone: "\x1b[A" gives "\x1b" and 1.
DecodedKey decodeKey(std::string_view bytes, bool) {
    if (bytes.empty())
        return {"", 0};
    return {std::string(1, bytes[0]), 1};
}
std::string pollKey() { return ""; }
void waitForKeyboard() {}
std::string readKey() { return ""; }
void discardTypeAhead() {}

static Colours colours{7, 0};
// Erasing leaves the cursor where it was, so the move home follows.
void clearScreen() { writeOut("\x1b[2J\x1b[H"); }
// Only remembers the pair for currentColours; nothing is written.
void setColours(int foreground, int background) { colours = {foreground, background}; }
void beep() { writeOut("\a"); }
Colours currentColours() { return colours; }
std::string sgrForAttribute(unsigned char) { return ""; }
std::string sgrForColours(int, int) { return ""; }

Reply parseReply(std::string_view line) { return {true, std::string(line)}; }
std::string promptLine(std::string_view) { return ""; }
EditResult applyEditKey(LineEdit&, const std::string&) { return EditResult::Unchanged; }

std::string_view failureMessage(Failure) { return "Failure"; }
std::string codeLocation(const Where&) { return "0000:0000"; }
std::string failureReport(Failure, const Where&) { return ""; }
void stop() { std::exit(kExitNormal); }
void failureStop(Failure, Where) { std::exit(kExitFailure); }
void breakStop() { std::exit(kExitBreak); }
