#include "console/keyboard.h"

#include "console/failure.h"
#include "console/key_decoder.h"
#include "console/terminal.h"

#include <cerrno>
#include <chrono>
#include <deque>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long the rest of an escape sequence may take to come, as editors wait.
constexpr milliseconds kSequenceWait{25};
// How long a terminal may take to report the cursor position.
constexpr milliseconds kReportWait{200};

struct Keyboard {
    std::deque<std::string> settled; // keys decided when their wait ran out
    std::string pending;             // bytes not yet taken as keys
    Clock::time_point lastArrival;
    bool dropLineFeed = false;
};
Keyboard keyboard;

enum class Input { Nothing, Bytes, End };

bool waitedOut(Clock::time_point now) {
    return now - keyboard.lastArrival >= kSequenceWait;
}

// The bytes pending had their wait out before more came: they are decided as
// they stand, so that a late byte can't join an Escape typed long before it.
void settlePending() {
    while (!keyboard.pending.empty()) {
        DecodedKey key = decodeKey(keyboard.pending, true);
        keyboard.settled.push_back(key.text);
        keyboard.pending.erase(0, key.used);
    }
}

// Takes what standard input holds, waiting up to `timeoutMs` (-1: for ever) for it.
Input readInput(int timeoutMs, bool settleFirst) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, timeoutMs) <= 0) return Input::Nothing;
    char chunk[4096];
    ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return Input::Nothing;
    if (n <= 0) return Input::End; // end of file, a hung-up terminal, a closed descriptor
    Clock::time_point now = Clock::now();
    if (settleFirst && waitedOut(now)) settlePending();
    keyboard.pending.append(chunk, static_cast<std::size_t>(n));
    keyboard.lastArrival = now;
    return Input::Bytes;
}

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// ESC [ row ; column R at the front of `bytes`; the length taken, 0 when none.
std::size_t cursorReport(std::string_view bytes, int& row, int& column) {
    if (bytes.size() < 6 || bytes[0] != '\x1b' || bytes[1] != '[') return 0;
    int numbers[2] = {0, 0};
    std::size_t i = 2;
    for (int n = 0; n < 2; ++n) {
        std::size_t digitsStart = i;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
            if (numbers[n] < 100000) numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
            ++i;
        }
        if (i == digitsStart || i == bytes.size() || bytes[i] != (n == 0 ? ';' : 'R')) return 0;
        ++i;
    }
    row = numbers[0];
    column = numbers[1];
    return i;
}

// Looks for the report at each key boundary of the pending bytes and takes it
// out, leaving the keys around it in their order.
bool takeCursorReport(CursorPosition& position) {
    std::string& pending = keyboard.pending;
    std::size_t at = 0;
    while (at < pending.size()) {
        std::string_view rest = std::string_view(pending).substr(at);
        if (std::size_t length = cursorReport(rest, position.row, position.column)) {
            pending.erase(at, length);
            position.known = true;
            return true;
        }
        DecodedKey key = decodeKey(rest, false);
        if (key.used == 0) return false;
        at += key.used;
    }
    return false;
}
} // namespace

std::string pollKey() {
    for (;;) {
        Input input = readInput(0, true);
        std::string key;
        if (!keyboard.settled.empty()) {
            key = std::move(keyboard.settled.front());
            keyboard.settled.pop_front();
        } else {
            DecodedKey decoded = decodeKey(keyboard.pending, false);
            if (decoded.used == 0 && !keyboard.pending.empty() &&
                (input == Input::End || waitedOut(Clock::now())))
                decoded = decodeKey(keyboard.pending, true);
            if (decoded.used == 0) {
                if (input == Input::End) failureStop(Failure::InputPastEndOfFile);
                return "";
            }
            key = std::move(decoded.text);
            keyboard.pending.erase(0, decoded.used);
        }
        if (keyboard.dropLineFeed) {
            keyboard.dropLineFeed = false;
            if (key == "\n") continue;
        }
        return key;
    }
}

void waitForKeyboard() {
    flushOut(); // what was held back is shown before the wait
    if (!keyboard.settled.empty()) return;
    int timeoutMs = -1;
    if (!keyboard.pending.empty()) {
        if (decodeKey(keyboard.pending, false).used != 0) return;
        timeoutMs = millisecondsUntil(keyboard.lastArrival + kSequenceWait);
        if (timeoutMs == 0) return;
    }
    pollfd in{STDIN_FILENO, POLLIN, 0};
    poll(&in, 1, timeoutMs);
}

std::string readKey() {
    for (;;) {
        std::string key = pollKey();
        if (!key.empty()) return key;
        waitForKeyboard();
    }
}

void discardTypeAhead() {
    keyboard.settled.clear();
    keyboard.pending.clear();
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

CursorPosition askCursorPosition() {
    CursorPosition position{0, 0, false};
    writeOut("\x1b[6n");
    Clock::time_point deadline = Clock::now() + kReportWait;
    for (;;) {
        if (takeCursorReport(position)) return position;
        int timeoutMs = millisecondsUntil(deadline);
        // While the report is awaited its bytes must not be settled apart.
        if (timeoutMs == 0 || readInput(timeoutMs, false) == Input::End) return position;
    }
}

void dropLineFeedAfterReturn() {
    keyboard.dropLineFeed = true;
}
