#include "console/keyboard.h"

#include "console/failure.h"
#include "console/key_reader.h"
#include "console/output.h"
#include "console/signals.h"
#include "console/terminal.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
using std::chrono::milliseconds;

void (*repaint)() = nullptr;

// What Ctrl+Z sends while the terminal is raw (it no longer stops kestra by itself then).
constexpr char kSuspendKey[] = "\x1a";

constexpr char kInputEnded[] =
    "the keyboard's input (standard input) ended while a key was awaited";

// How long a terminal may take to report the cursor position.
constexpr milliseconds kReportWait{200};

// Made at the first look for a key: nothing of it is touched on the way to the first screen.
KeyReader& reader() {
    static KeyReader keys;
    return keys;
}

int toMilliseconds(KeyClock::duration left) {
    auto ms = std::chrono::ceil<milliseconds>(left).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

// Hands what standard input holds to the reader; called only once poll(2) has said there
// is something to read, so the read never waits.
void takeInput(bool awaitingReport) {
    char chunk[4096];
    ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) return feedEnd(reader()); // end of file, a hung-up terminal, a closed descriptor
    feedBytes(reader(), std::string_view(chunk, static_cast<std::size_t>(n)), KeyClock::now(),
              awaitingReport);
}

// Waits up to `timeoutMs` (-1: for ever) for standard input, and with `orRepaint` for a
// request to paint the screen again too; takes what came on standard input.
void waitForInput(int timeoutMs, bool orRepaint, bool awaitingReport) {
    if (reader().ended) return;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {repaintDescriptor(), POLLIN, 0}};
    if (poll(fds, orRepaint && fds[1].fd >= 0 ? 2 : 1, timeoutMs) <= 0) return;
    if (fds[0].revents != 0) takeInput(awaitingReport);
}

// The request is only looked at as a flag the signal handlers set; the pipe that wakes the
// waits is read when there was one, so a key costs no system call for it.
bool repaintIfAsked() {
    if (!takeRepaintRequest()) return false;
    if (repaint != nullptr) repaint();
    return true;
}

// The next key decided; Ctrl+Z typed at the terminal is none: it stops kestra as SIGTSTP
// does, and continued, the screen is painted again at the next look.
std::string nextKeyTyped() {
    std::string key = nextKey(reader(), KeyClock::now());
    if (key != kSuspendKey || !keyboardIsTerminal()) return key;
    stopAsSignalled();
    return {};
}
} // namespace

void setRepaint(void (*paintAgain)()) {
    repaint = paintAgain;
}

std::string pollKey(Where where) {
    repaintIfAsked();
    if (!reader().ended) waitForInput(0, false, false);
    std::string key = nextKeyTyped();
    if (key.empty() && pastEnd(reader()))
        failureStop(Failure::InputPastEndOfFile, kInputEnded, where);
    return key;
}

void waitForKeyboard() {
    flushOut(); // what was held back is shown before the wait
    std::optional<KeyClock::duration> left = timeToNextKey(reader(), KeyClock::now());
    int timeoutMs = left ? toMilliseconds(*left) : -1;
    if (timeoutMs == 0) return;
    waitForInput(timeoutMs, true, false);
}

// The keys already read are decided first; only when none is left does it wait, and the
// wait's poll(2) is the one look at the keyboard: no poll before or after it.
std::string readKeyOrRepaint(Where where) {
    for (;;) {
        if (repaintIfAsked()) return "";
        std::string key = nextKeyTyped();
        if (!key.empty()) return key;
        if (pastEnd(reader())) failureStop(Failure::InputPastEndOfFile, kInputEnded, where);
        waitForKeyboard();
    }
}

std::string readKey(Where where) {
    for (;;) {
        std::string key = readKeyOrRepaint(where);
        if (!key.empty()) return key;
    }
}

void discardTypeAhead() {
    discardKeys(reader());
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

CursorPosition askCursorPosition() {
    writeOut("\x1b[6n");
    KeyClock::time_point deadline = KeyClock::now() + kReportWait;
    for (;;) {
        if (std::optional<ReportedPosition> at = takeCursorReport(reader()))
            return {at->row, at->column, true};
        int timeoutMs = toMilliseconds(deadline - KeyClock::now());
        if (timeoutMs == 0 || reader().ended) return {0, 0, false};
        waitForInput(timeoutMs, false, true);
    }
}

void dropLineFeedAfterReturn() {
    dropLineFeedAfterReturn(reader());
}
