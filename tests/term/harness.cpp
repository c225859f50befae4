/*
 * Runs a program on a pseudo-terminal and lets a test see the result as a user would. Output read
 * from the master side goes through take, which keeps the bytes in raw and feeds them to a
 * libvterm screen. Text, cells and colours are read from that screen; events, and the rows before
 * an event, are worked out anew from raw. Nothing is read in the background, so output and the
 * program's exit are noticed only when a call pumps. The harness keeps the slave side open too, so
 * terminal modes can be read even after the program has gone.
 */
#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
#include <util.h>
#else
#include <pty.h>
#endif

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// Written by the harness itself to the slave side once the program has exited:
// everything the program wrote comes before it.
constexpr std::string_view kEndMarker = "\x1bPkestra-harness-end\x1b\\";
constexpr std::string_view kCommandMarker = "kestra-cmd;";

// Encodes one code point, six bits to each byte after the first: U+2588 becomes E2 96 88.
std::string utf8(std::uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The offset lets rowsBeforeEvent cut the output just ahead of the event.
struct PlacedEvent {
    Event event;
    std::size_t offset; // of its first byte in the output
};

// BELs outside control strings, and the recorder's DCS strings. OSC strings may
// end in BEL; that BEL is no bell.
std::vector<PlacedEvent> scanEvents(std::string_view out) {
    std::vector<PlacedEvent> events;
    std::size_t i = 0;
    while (i < out.size()) {
        char c = out[i];
        if (c == '\a') {
            events.push_back({Bell, i});
            ++i;
            continue;
        }
        // An ESC that is the last byte so far is passed over without harm, because the next scan
        // starts again from the first byte of raw.
        if (c != '\x1b' || i + 1 >= out.size()) {
            ++i;
            continue;
        }
        char kind = out[i + 1];
        if (kind != 'P' && kind != ']' && kind != 'X' && kind != '^' && kind != '_') {
            // Other sequences lose only their first two bytes here; their parameters then go by as
            // plain text.
            i += 2;
            continue;
        }
        std::size_t start = i, body = i + 2, j = body;
        std::size_t end = std::string_view::npos, next = 0;
        for (; j < out.size(); ++j) {
            // Only an OSC string, opened by ESC ], may end in BEL. In the other kinds a BEL is
            // content, and the search goes on to ESC \.
            if (kind == ']' && out[j] == '\a') {
                end = j, next = j + 1;
                break;
            }
            if (out[j] == '\x1b' && j + 1 < out.size() && out[j + 1] == '\\') {
                end = j, next = j + 2;
                break;
            }
        }
        // Bells after an unfinished string cannot be told from its content, so the scan stops.
        // Once the terminator has arrived, a later call reports the string and what follows it.
        if (end == std::string_view::npos) break; // not complete yet
        std::string_view content = out.substr(body, end - body);
        if (kind == 'P' && content.starts_with(kCommandMarker))
            events.push_back({Cmd(content.substr(kCommandMarker.size())), start});
        i = next;
    }
    return events;
}

// Gives the PC's number for a colour, 0 to 15, or -1 for the terminal's own default and -2 for a
// colour outside those sixteen.
int pcColour(const VTermState* state, VTermColor colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return -1;
    int index = -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        index = colour.indexed.idx;
    } else {
        // A colour given as RGB takes the number of the first of the sixteen palette entries with
        // the same three components.
        for (int i = 0; i < 16 && index < 0; ++i) {
            VTermColor entry;
            vterm_state_get_palette_color(state, i, &entry);
            vterm_state_convert_color_to_rgb(state, &entry);
            if (entry.rgb.red == colour.rgb.red && entry.rgb.green == colour.rgb.green &&
                entry.rgb.blue == colour.rgb.blue)
                index = i;
        }
    }
    if (index < 0 || index > 15) return -2;
    // ANSI order is black, red, green, yellow, blue, magenta, cyan, white.
    static constexpr int ansiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The low three bits are reordered and the bright bit is kept: ANSI 1, red, gives 4, and ANSI
    // 9, bright red, gives 4 + 8 = 12.
    return ansiToPc[index & 7] + (index & 8);
}

// Made for the non-blocking master: when it is full, this waits in steps of 100 ms for room. An
// interrupted write is tried again; on other errors the rest of the bytes is dropped.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}
} // namespace

// The emulated terminal behind a Term. libvterm is handed this object's address for its callbacks,
// so the object must stay where it was built and cannot be copied.
struct Term::Screen {
    VTerm* vt;
    VTermScreen* screen;
    VTermState* state;
    bool cursorVisible = true;
    int replyFd; // where the terminal's answers go; -1 drops them

    Screen(int rows, int columns, int replyTo) : replyFd(replyTo) {
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(vt, &Screen::reply, this);
        screen = vterm_obtain_screen(vt);
        state = vterm_obtain_state(vt);
        // Static because libvterm keeps the pointer, not a copy of the table. The callbacks left
        // null are not called.
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = &Screen::setTermProp;
            return c;
        }();
        vterm_screen_set_callbacks(screen, &callbacks, this);
        vterm_screen_reset(screen, 1);
    }
    ~Screen() { vterm_free(vt); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    static void reply(const char* bytes, std::size_t count, void* user) {
        auto* self = static_cast<Screen*>(user);
        // Answers to queries, such as one for the cursor position, go to the master and so reach
        // the program as if typed. A replay passes -1, or old queries would be answered a second
        // time.
        if (self->replyFd >= 0) writeAll(self->replyFd, {bytes, count});
    }
    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE)
            static_cast<Screen*>(user)->cursorVisible = value->boolean != 0;
        return 1;
    }

    // A sequence or character split between two reads is put together by libvterm, which keeps its
    // parsing state from one call to the next.
    void feed(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }

    int rowCount() const {
        int rows, columns;
        vterm_get_size(vt, &rows, &columns);
        return rows;
    }
    int columnCount() const {
        int rows, columns;
        vterm_get_size(vt, &rows, &columns);
        return columns;
    }

    std::string row(int r, bool trim = true) const {
        std::string line;
        for (int c = 0; c < columnCount(); ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
            if (cell.chars[0] == static_cast<std::uint32_t>(-1))
                continue; // right half of a wide character
            // A cell never written to counts as a blank, so that the text after it keeps its
            // distance from the left edge.
            if (cell.chars[0] == 0) {
                line += ' ';
                continue;
            }
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
                line += utf8(cell.chars[i]);
        }
        // In a row of blanks nothing is found, and npos + 1 wraps to 0, so the whole line is
        // erased and "" is left.
        if (trim) line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> all;
        for (int r = 0; r < rowCount(); ++r)
            all.push_back(row(r));
        return all;
    }
};

std::ostream& operator<<(std::ostream& out, const Event& event) {
    if (event.kind == EventKind::Bell) return out << "Bell";
    return out << "Cmd(\"" << event.text << "\")";
}

std::ostream& operator<<(std::ostream& out, const Cursor& cursor) {
    return out << "(row " << cursor.row << ", column " << cursor.column << ")";
}

// Compares field by field, as a comparison of the raw bytes would take in padding too. Fields that
// hold only line speeds are not looked at.
bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Everything is in hexadecimal: input, output, control and local flags in that order, then the
// control characters.
std::string describeMode(const termios& mode) {
    std::ostringstream out;
    out << std::hex << mode.c_iflag << ':' << mode.c_oflag << ':' << mode.c_cflag << ':'
        << mode.c_lflag;
    for (int i = 0; i < NCCS; ++i)
        out << ':' << static_cast<unsigned>(mode.c_cc[i]);
    return out.str();
}

Term::Term(const TermOptions& options) : columns(options.columns), rows_(options.rows) {
    if (options.argv.empty()) throw std::invalid_argument("Term: no program");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns);
    int programSide = -1;
    if (openpty(&master, &programSide, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    // The harness's own opening of the slave side: its flags are not the program's.
    slave = open(ttyname(programSide), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0)
        throw std::runtime_error(std::string("opening the pty: ") + std::strerror(errno));
    // Non-blocking, so that the read loops in pump and finish end once the pty is drained.
    // Close-on-exec, so that the program does not hold the master of its own terminal.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    // Must come before the fork, while the program cannot have changed the mode yet.
    tcgetattr(slave, &before);
    screen = std::make_unique<Screen>(rows_, columns, master);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        // These could come from the shell that runs the tests and change the outcome; a test that
        // wants one sets it in its options.
        if (name != "COMSPEC" && name != "TERM" && !name.starts_with("KESTRA_"))
            env.emplace_back(entry);
    }
    env.emplace_back("TERM=xterm");
    for (const auto& change : options.environment) {
        // With the "=" in the prefix, a change to KESTRA_RECORD leaves KESTRA_RECORD_EXEC alone.
        std::string prefix = change.first + "=";
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(prefix); });
        if (change.second) env.push_back(prefix + *change.second);
    }
    // These arrays point into options.argv and env, so neither may change between here and execve.
    std::vector<char*> argv, envp;
    for (const std::string& a : options.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // Written before the fork, so these keys are waiting before the program first reads.
    writeAll(master, options.typedAhead);

    pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // Only a session leader without a terminal can take one with TIOCSCTTY. It also makes the
        // child the leader of a process group, which the destructor relies on to kill it together
        // with its children.
        setsid();
        ioctl(programSide, TIOCSCTTY, 0);
        dup2(programSide, 0);
        dup2(programSide, 1);
        dup2(programSide, 2);
        if (programSide > 2) close(programSide);
        // A signal mask and ignored signals survive execve. Without this reset a runner that
        // blocks or ignores SIGINT would pass that on, and a typed Ctrl+C would do nothing.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP})
            std::signal(s, SIG_DFL);
        if (chdir(options.directory.c_str()) != 0) {
            dprintf(2, "harness: cannot enter %s: %s\r\n", options.directory.c_str(),
                    std::strerror(errno));
            // _exit, not exit: the child is a copy of the test process and must not run its exit
            // handlers or flush its buffers. The message above has gone to the pty and shows up on
            // the screen.
            _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        dprintf(2, "harness: cannot start %s: %s\r\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    close(programSide);
}

Term::~Term() {
    // Once done is set the pid has been reaped and may belong to another process, so it must not
    // be signalled. The second kill covers a child that has not yet reached setsid and so has no
    // group of its own.
    if (!done && pid > 0) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
}

void Term::take(const char* bytes, std::size_t count) {
    raw.append(bytes, count);
    screen->feed({bytes, count});
}

// Waits at most the given time for output, takes all there is, then looks whether the program has
// ended.
void Term::pump(Timeout wait) {
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, static_cast<int>(wait.count()));
    char buffer[65536];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0)
            take(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    int wstatus;
    // The status can be collected only once, hence the test of done. A program that is merely
    // stopped is not reported by this waitpid.
    if (!done && waitpid(pid, &wstatus, WNOHANG) == pid) {
        if (WIFEXITED(wstatus))
            status.code = WEXITSTATUS(wstatus);
        else if (WIFSIGNALED(wstatus))
            status.signal = WTERMSIG(wstatus);
        finish();
    }
}

// The program has exited; what it wrote may still be on its way through the pty.
// A marker written behind it on the same side tells where its output ends.
void Term::finish() {
    std::size_t sent = 0;
    std::string tail;
    char buffer[65536];
    auto deadline = Clock::now() + kDefaultTimeout;
    for (;;) {
        // The pty may have room for only part of the marker, or none while the program's output
        // fills it. The write therefore does not block, and what is left is tried again after the
        // reads below have made room.
        if (sent < kEndMarker.size()) {
            ssize_t n = write(slave, kEndMarker.data() + sent, kEndMarker.size() - sent);
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        pollfd p{master, POLLIN, 0};
        poll(&p, 1, 20);
        for (;;) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
                tail.append(buffer, static_cast<std::size_t>(n));
            else if (!(n < 0 && errno == EINTR))
                break;
        }
        // Searches all of the tail, since the marker can arrive in pieces over several reads.
        std::size_t end = tail.find(kEndMarker);
        if (end != std::string::npos) {
            tail.resize(end);
            break;
        }
        // Past the deadline, what has come so far is taken as the whole output.
        if (Clock::now() > deadline) break;
    }
    // The marker has been cut off by now, so neither raw nor the screen sees it.
    take(tail.data(), tail.size());
    tcgetattr(slave, &after);
    done = true;
}

// Bytes written to the master count as typed: "\x03" raises SIGINT as long as the terminal's mode
// makes signals of keys.
void Term::sendKeys(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(master, bytes.data(), bytes.size());
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n < 0 && errno == EAGAIN)
            pump(Timeout{20}); // the program is not reading: keep taking its output
        else if (!(n < 0 && errno == EINTR))
            return;
    }
}

void Term::sendSignal(int number) {
    // Goes to the program alone, not to its process group, unlike a Ctrl+C typed at the terminal.
    if (!done) kill(pid, number);
}

void Term::resize(int newColumns, int newRows) {
    pump(Timeout{0}); // what was written for the old size is shown at that size
    columns = newColumns;
    rows_ = newRows;
    // The emulator changes size before the program is told, so that a redraw set off by the signal
    // lands on a screen of the new size.
    vterm_set_size(screen->vt, rows_, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master, TIOCSWINSZ, &size); // the program's foreground group gets SIGWINCH
}

// The condition is tested before done and the time left, so it holds at once if already true, and
// after an exit it is tried once more on the final output.
bool Term::waitUntil(const std::function<bool()>& condition, Timeout timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (done) return false;
        auto left = std::chrono::duration_cast<Timeout>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        // Short steps, because a change of mode or a silent exit brings no output that would wake
        // the poll.
        pump(std::min(left, Timeout{20}));
    }
}

bool Term::waitForText(std::string_view wanted, Timeout timeout) {
    return waitUntil(
        [&] {
            // Rows are searched untrimmed first, so wanted text may end in blanks, as a prompt
            // does.
            for (int r = 0; r < rows_; ++r)
                if (screen->row(r, false).find(wanted) != std::string::npos) return true;
            return text().find(wanted) != std::string::npos; // across rows, by '\n'
        },
        timeout);
}

bool Term::waitForEvents(std::size_t count, Timeout timeout) {
    // Counts events since the start of the run, not since this call.
    return waitUntil([&] { return scanEvents(raw).size() >= count; }, timeout);
}

bool Term::waitForExit(Timeout timeout) {
    return waitUntil([&] { return done; }, timeout);
}

// Both line editing and echo must be off; one of the two is not enough.
bool Term::waitForRawMode(Timeout timeout) {
    return waitUntil([&] { return (modeNow().c_lflag & (ICANON | ECHO)) == 0; }, timeout);
}

termios Term::modeNow() const {
    termios mode{};
    tcgetattr(slave, &mode);
    return mode;
}

std::string Term::row(int r) const {
    return screen->row(r);
}
std::vector<std::string> Term::rows() const {
    return screen->rows();
}

// Trailing blanks are trimmed but empty rows keep their '\n', so 25 rows always give 25 line ends.
std::string Term::text() const {
    std::string all;
    for (const std::string& r : rows())
        all += r + '\n';
    return all;
}

Cell Term::cell(int row, int column) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen->screen, VTermPos{row, column}, &c);
    Cell cell;
    // An empty cell and the right half of a wide character both read as one blank; the loop below
    // then adds nothing.
    if (c.chars[0] == 0 || c.chars[0] == static_cast<std::uint32_t>(-1)) cell.text = " ";
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0 &&
                    c.chars[i] != static_cast<std::uint32_t>(-1);
         ++i)
        cell.text += utf8(c.chars[i]);
    // The colours are as set, before any reversal: a reversed cell keeps them in place and reports
    // the swap in its reverse flag.
    cell.foreground = pcColour(screen->state, c.fg, true);
    cell.background = pcColour(screen->state, c.bg, false);
    cell.bold = c.attrs.bold;
    cell.blink = c.attrs.blink;
    cell.reverse = c.attrs.reverse;
    return cell;
}

Cursor Term::cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(screen->state, &pos);
    return {pos.row, pos.col};
}

bool Term::cursorVisible() const {
    return screen->cursorVisible;
}

// Looks at the attributes that text written next would get, not at cells already on the screen.
bool Term::penIsDefault() const {
    VTermValue v;
    for (VTermAttr a : {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE,
                        VTERM_ATTR_STRIKE}) {
        vterm_state_get_penattr(screen->state, a, &v);
        if (v.boolean) return false;
    }
    // VTermValue is a union, and these two attributes are numbers in it, so they are read apart
    // from the booleans above.
    for (VTermAttr a : {VTERM_ATTR_UNDERLINE, VTERM_ATTR_FONT}) {
        vterm_state_get_penattr(screen->state, a, &v);
        if (v.number) return false;
    }
    vterm_state_get_penattr(screen->state, VTERM_ATTR_FOREGROUND, &v);
    if (!VTERM_COLOR_IS_DEFAULT_FG(&v.color)) return false;
    vterm_state_get_penattr(screen->state, VTERM_ATTR_BACKGROUND, &v);
    return VTERM_COLOR_IS_DEFAULT_BG(&v.color);
}

std::string Term::describe() const {
    std::ostringstream out;
    out << "screen:\n";
    std::vector<std::string> all = rows();
    for (std::size_t r = 0; r < all.size(); ++r)
        if (!all[r].empty()) out << std::setw(2) << r << "|" << all[r] << "\n";
    out << "cursor " << cursor() << "\nevents:";
    for (const Event& e : events())
        out << ' ' << e;
    if (!done)
        out << "\nstill running";
    else if (status.signal)
        out << "\nkilled by signal " << status.signal;
    else
        out << "\nexit status " << status.code;
    return out.str();
}

std::vector<Event> Term::events() const {
    std::vector<Event> events;
    for (const PlacedEvent& e : scanEvents(raw))
        events.push_back(e.event);
    return events;
}

// Plays the output up to the event's first byte into a fresh screen of the present size; after a
// resize, earlier output is therefore laid out at the new size. An index past the last event gives
// no rows.
std::vector<std::string> Term::rowsBeforeEvent(std::size_t index) const {
    std::vector<PlacedEvent> events = scanEvents(raw);
    if (index >= events.size()) return {};
    Screen replay(rows_, columns, -1);
    replay.feed(std::string_view(raw).substr(0, events[index].offset));
    return replay.rows();
}
