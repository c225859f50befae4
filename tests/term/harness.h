// A program in a pseudo-terminal, its screen read through libvterm.
//
// Term starts the program on the slave side of a new pty, reads everything it
// writes from the master side, keeps those bytes (output()) and feeds them to a
// libvterm screen of the same size, UTF-8 on. Replies the terminal owes (cursor
// position reports and the like) go back to the program as a real terminal's would.
//
// Nothing here measures time: every wait has a generous timeout and says only
// whether its condition came true.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <utility>
#include <vector>

using Timeout = std::chrono::milliseconds;
constexpr Timeout kDefaultTimeout{10'000};

struct TermOptions {
    std::vector<std::string> argv; // argv[0] is the program's path
    std::string directory = ".";   // the program's working directory
    // Changes to the environment inherited from the test: a name with a value sets
    // it, a name with nullopt removes it. TERM is xterm unless set here; COMSPEC and
    // the KESTRA_* variables of the test's own environment are never passed on.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    int columns = 80;
    int rows = 25;
    // Written to the terminal before the program starts: keys typed ahead. The
    // terminal is still in its initial (cooked, echoing) mode then.
    std::string typedAhead;
};

// A BEL byte the program wrote, or a command line the recorder reported.
enum class EventKind { Bell, Command };
struct Event {
    EventKind kind;
    std::string text; // the command line; empty for a bell
    bool operator==(const Event&) const = default;
};
inline const Event Bell{EventKind::Bell, {}};
inline Event Cmd(std::string_view text) {
    return {EventKind::Command, std::string(text)};
}
std::ostream& operator<<(std::ostream& out, const Event& event);

// One screen cell. Colours are PC colour numbers (0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms), mapped back
// from the terminal's ANSI palette; -1 is the terminal's default colour, -2 a
// colour outside the 16-colour palette.
struct Cell {
    std::string text; // the character in UTF-8; " " for an empty cell
    int foreground;
    int background;
    bool bold;
    bool blink;
    bool reverse;
};

struct Cursor {
    int row;
    int column;
    bool operator==(const Cursor&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Cursor& cursor);

// How the program ended: code >= 0 after a normal exit, else signal is the signal.
struct ExitStatus {
    int code = -1;
    int signal = 0;
};

// The terminal modes compared the way `stty -g` shows them: the four flag words
// and the control characters.
bool sameMode(const termios& a, const termios& b);
std::string describeMode(const termios& mode); // stty -g form, for messages

struct Term {
    explicit Term(const TermOptions& options);
    ~Term(); // kills the program's process group if it still runs
    Term(const Term&) = delete;
    Term& operator=(const Term&) = delete;

    // Writes the bytes to the terminal in one go, exactly as given. A terminal's
    // keys are bytes: "\x1b" Escape, "\r" Enter, "\x1bOP" F1, "\x1b[A" Up,
    // "\x1bx" Alt+x. The program tells a lone Escape from the start of a sequence
    // by a short silence (about 25 ms) after it, so an Escape must be the last byte
    // of a call, and the next call must wait for something the Escape caused
    // (waitForText, waitForEvents, waitForExit) before it sends more.
    void sendKeys(std::string_view bytes);

    // Sends the signal to the program (not to its children).
    void sendSignal(int number);

    // Makes the window this size, as a user dragging its corner does: the screen keeps
    // what fits, and the program gets SIGWINCH.
    void resize(int columns, int rows);

    // Each returns true as soon as its condition holds and false when the program
    // exits or the timeout passes first (after taking in all the output).
    // waitForText looks in each row with its trailing blanks ("Filename? " is found
    // before anything is typed), and in text() for a text that holds '\n'.
    bool waitForText(std::string_view text, Timeout timeout = kDefaultTimeout);
    bool waitForEvents(std::size_t count, Timeout timeout = kDefaultTimeout);
    bool waitUntil(const std::function<bool()>& condition, Timeout timeout = kDefaultTimeout);
    // True once the program has exited and its output has been read to the end.
    bool waitForExit(Timeout timeout = kDefaultTimeout);
    // True once the terminal takes keys raw (no canonical input, no echo). While
    // kestra runs a command the terminal is back in its initial mode and echoes
    // keys, as it would for a user: wait for this before sending keys after a
    // command has been seen to run.
    bool waitForRawMode(Timeout timeout = kDefaultTimeout);

    // The screen now: rows without trailing blanks; text() joins them with '\n'.
    std::string row(int row) const;
    std::vector<std::string> rows() const;
    std::string text() const;
    Cell cell(int row, int column) const;
    Cursor cursor() const;
    bool cursorVisible() const;
    // No attribute set and both colours the terminal's defaults: what SGR 0 leaves.
    bool penIsDefault() const;

    // For failure messages: the rows that hold text (numbered), the cursor, the
    // events and how the program ended.
    std::string describe() const;

    // Every BEL and recorded command so far, in the order written.
    std::vector<Event> events() const;
    // The screen rows just before the event of that index was written.
    std::vector<std::string> rowsBeforeEvent(std::size_t index) const;

    const std::string& output() const { return raw; } // every byte the program wrote
    bool exited() const { return done; }
    ExitStatus exitStatus() const { return status; }
    termios modeBefore() const { return before; }
    termios modeAfter() const { return after; } // valid once exited()
    termios modeNow() const;

    struct Screen;

  private:
    // Reads what is there, waiting at most `wait` for the first bytes.
    void pump(Timeout wait);
    void take(const char* bytes, std::size_t count);
    void finish();

    pid_t pid = -1;
    int master = -1;
    int slave = -1; // kept open so the pty's mode outlives the program
    int columns, rows_;
    std::unique_ptr<Screen> screen;
    std::string raw;
    bool done = false;
    ExitStatus status;
    termios before{}, after{};
};
