// Every way a run can end leaves the terminal as kestra found it: the same mode (as
// `stty -g` shows it), the default rendition and a visible cursor, with the exit
// status that tells a script how the run ended. Fatal signals end kestra by the
// same signal, after the terminal is restored.
#include "fixtures.h"
#include "processes.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

void writeScreens(const Scratch& dir) {
    const std::pair<const char*, const char*> screens[] = {
        {"TTYPE.BSV", "MAIN-SCREEN"},
        {"single.bsv", "SINGLE-SCREEN"},
        {"batch.bsv", "BATCH-SCREEN"},
    };
    for (const auto& [name, text] : screens)
        writeScreenRows(dir.file(name), 160 * 2, {text}, 0x1E);
}

// kestra started by a shell that first hides the cursor and gives the terminal a mode
// of its own, unlike a new pty's, so that restoring some standard mode can't pass.
TermOptions kestraInOddMode(const Scratch& dir) {
    TermOptions options = kestraOptions(dir);
    options.argv = {"/bin/sh", "-c",
                    "ulimit -c 0; printf '\\033[?25l'; stty -echoctl -ixon erase '^H' min 2 "
                    "time 3 && exec \"$0\"",
                    kKestraPath};
    return options;
}

termios oddMode(termios mode) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
    mode.c_cc[VERASE] = 8;
    mode.c_cc[VMIN] = 2;
    mode.c_cc[VTIME] = 3;
    return mode;
}

void waitAndType(Term& t, const std::string& text, const std::string& keys) {
    ASSERT_TRUE(t.waitForText(text)) << "waiting for " << text << "\n" << t.describe();
    t.sendKeys(keys);
}

void toJmodemPrompt(Term& t) {
    waitAndType(t, "MAIN-SCREEN", "S");
    waitAndType(t, "SINGLE-SCREEN", "b");
    ASSERT_TRUE(t.waitForText("Filename?")) << t.describe();
}

// Sends the signal once kestra runs in raw mode: the mode it must undo.
void signalKestra(Term& t, int signal) {
    std::optional<pid_t> kestra = processes::kestraPid();
    ASSERT_TRUE(kestra) << t.describe();
    std::optional<termios> mode = processes::terminalModeOf(*kestra);
    ASSERT_TRUE(mode);
    EXPECT_TRUE(processes::isRaw(*mode)) << describeMode(*mode);
    kill(*kestra, signal);
}

// Staged in "stage" below the start directory; back in the start directory through
// "..", so that the command lines stay short whatever the scratch path.
void staged(const Scratch& dir, ParamDat& params) {
    params.dszPathFlag = "NO";
    params.homeDir = "..";
    params.dszStageDir = "stage";
    mkdir(dir.file("stage").c_str(), 0755);
    writeFile(dir.file("stage/dsz.com"), "DSZ"); // the recorder copies nothing
}

// The mode kestra found (the odd one), the default rendition and a visible cursor.
void expectLeftAsFound(const Term& t) {
    termios start = oddMode(t.modeBefore());
    EXPECT_TRUE(sameMode(start, t.modeAfter()))
        << "found " << describeMode(start) << ", left " << describeMode(t.modeAfter());
    EXPECT_TRUE(t.cursorVisible()) << t.describe();
    EXPECT_TRUE(t.penIsDefault()) << t.describe();
}

struct WayOut {
    const char* name;
    void (*setUp)(const Scratch&, ParamDat&); // may be null
    bool withSettings;
    void (*drive)(Term&);
    int code;   // the exit status, or
    int signal; // the signal that ended kestra
};

const WayOut kWaysOut[] = {
    {"finishRun: Escape at the main menu", nullptr, true,
     [](Term& t) { waitAndType(t, "MAIN-SCREEN", "\x1b"); }, 0, 0},
    {"finishRunQuiet: after a JModem send", nullptr, true,
     [](Term& t) {
         toJmodemPrompt(t);
         t.sendKeys("x.txt\r");
     },
     0, 0},
    {"finishStagedRun: after a staged ZMODEM receive", staged, true,
     [](Term& t) {
         waitAndType(t, "MAIN-SCREEN", "B");
         waitAndType(t, "BATCH-SCREEN", "8");
     },
     0, 0},
    {"failure stop after its key", nullptr, false,
     [](Term& t) { waitAndType(t, "Hit any key to return to system", "k"); }, 1, 0},
    {"Break at a prompt, after its key", nullptr, true,
     [](Term& t) {
         toJmodemPrompt(t);
         t.sendKeys("ab\x03");
         waitAndType(t, "Hit any key to return to system", "k");
     },
     130, 0},
    {"SIGTERM at the main menu", nullptr, true,
     [](Term& t) {
         ASSERT_TRUE(t.waitForText("MAIN-SCREEN")) << t.describe();
         signalKestra(t, SIGTERM);
     },
     -1, SIGTERM},
    {"SIGHUP at the main menu", nullptr, true,
     [](Term& t) {
         ASSERT_TRUE(t.waitForText("MAIN-SCREEN")) << t.describe();
         signalKestra(t, SIGHUP);
     },
     -1, SIGHUP},
    {"SIGINT from outside at the main menu", nullptr, true,
     [](Term& t) {
         ASSERT_TRUE(t.waitForText("MAIN-SCREEN")) << t.describe();
         signalKestra(t, SIGINT);
     },
     -1, SIGINT},
    {"SIGSEGV at the main menu", nullptr, true,
     [](Term& t) {
         ASSERT_TRUE(t.waitForText("MAIN-SCREEN")) << t.describe();
         signalKestra(t, SIGSEGV);
     },
     -1, SIGSEGV},
    {"SIGABRT at the main menu", nullptr, true,
     [](Term& t) {
         ASSERT_TRUE(t.waitForText("MAIN-SCREEN")) << t.describe();
         signalKestra(t, SIGABRT);
     },
     -1, SIGABRT},
    {"SIGTERM at a prompt", nullptr, true,
     [](Term& t) {
         toJmodemPrompt(t);
         t.sendKeys("half");
         ASSERT_TRUE(t.waitForText("Filename? half")) << t.describe();
         signalKestra(t, SIGTERM);
     },
     -1, SIGTERM},
    {"SIGTERM while the failure stop waits for its key", nullptr, false,
     [](Term& t) {
         ASSERT_TRUE(t.waitForText("Hit any key to return to system")) << t.describe();
         signalKestra(t, SIGTERM);
     },
     -1, SIGTERM},
};

} // namespace

TEST(WaysOut, EveryWayOutRestoresTheTerminal) {
    for (const WayOut& c : kWaysOut) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeScreens(dir);
        ParamDat params;
        if (c.setUp) c.setUp(dir, params);
        if (c.withSettings) writeParamDat(dir, params);
        Term t(kestraInOddMode(dir));
        c.drive(t);
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        if (c.signal != 0) {
            EXPECT_EQ(t.exitStatus().signal, c.signal) << t.describe();
        } else {
            EXPECT_EQ(t.exitStatus().signal, 0) << t.describe();
            EXPECT_EQ(t.exitStatus().code, c.code) << t.describe();
        }
        expectLeftAsFound(t);
    }
}

// The terminal itself goes away (its window closed): the kernel hangs it up and
// kestra ends by SIGHUP instead of waiting on a terminal that is gone.
TEST(WaysOut, ClosingTheTerminalEndsTheRunBySighup) {
    Scratch dir;
    writeScreens(dir);
    writeParamDat(dir, ParamDat{});
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(127);
        setenv("COMSPEC", kRecorderPath.c_str(), 1);
        setenv("TERM", "xterm", 1);
        execl(kKestraPath.c_str(), kKestraPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
    while (seen.find("MAIN-SCREEN") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd in{master, POLLIN, 0};
        if (poll(&in, 1, 100) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_NE(seen.find("MAIN-SCREEN"), std::string::npos) << seen;
    close(master);

    int status = 0;
    pid_t ended = 0;
    deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "kestra still ran after its terminal was closed";
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

// Every signal whose default action ends a process ends kestra by that signal, after the
// terminal is as it was found.
TEST(WaysOut, EveryEndingSignalRestoresTheTerminal) {
    std::vector<std::pair<const char*, int>> signals = {
        {"SIGQUIT", SIGQUIT},     {"SIGILL", SIGILL},       {"SIGTRAP", SIGTRAP},
        {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},       {"SIGUSR1", SIGUSR1},
        {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},     {"SIGXCPU", SIGXCPU},
        {"SIGXFSZ", SIGXFSZ},     {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
        {"SIGSYS", SIGSYS},       {"SIGIO", SIGIO},         {"SIGPWR", SIGPWR},
        {"SIGSTKFLT", SIGSTKFLT}, {"SIGRTMIN", SIGRTMIN},   {"SIGRTMAX", SIGRTMAX},
    };
    for (const auto& [name, signal] : signals) {
        SCOPED_TRACE(name);
        Scratch dir;
        writeScreens(dir);
        writeParamDat(dir, ParamDat{});
        Term t(kestraInOddMode(dir));
        ASSERT_TRUE(t.waitForText("MAIN-SCREEN")) << t.describe();
        signalKestra(t, signal);
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().signal, signal) << t.describe();
        expectLeftAsFound(t);
    }
}

// A signal ignored by whoever started kestra (nohup, a shell's trap) stays ignored: it
// neither ends the run nor touches the terminal, and the next ending signal still works.
TEST(WaysOut, ASignalIgnoredAtTheStartStaysIgnored) {
    Scratch dir;
    writeScreens(dir);
    writeParamDat(dir, ParamDat{});
    TermOptions options = kestraOptions(dir);
    const std::string ignored = std::to_string(SIGUSR1) + " " + std::to_string(SIGHUP) + " " +
                                std::to_string(SIGRTMIN) + " " + std::to_string(SIGRTMAX);
    options.argv = {"/bin/sh", "-c", "trap '' " + ignored + "; exec \"$0\"", kKestraPath};
    Term t(options);
    ASSERT_TRUE(t.waitForText("MAIN-SCREEN")) << t.describe();
    for (int signal : {SIGUSR1, SIGHUP, SIGRTMIN, SIGRTMAX})
        signalKestra(t, signal);
    signalKestra(t, SIGTERM);
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().signal, SIGTERM) << t.describe();
    EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()))
        << "found " << describeMode(t.modeBefore()) << ", left " << describeMode(t.modeAfter());
}

// kestra | head -c 20: the screen goes into a pipe that is closed after 20 bytes. The
// run goes on without a screen and ends by its key, the terminal as it was.
TEST(WaysOut, AClosedOutputPipeIsAScreenThatIsGone) {
    Scratch dir;
    writeScreens(dir);
    writeParamDat(dir, ParamDat{});
    TermOptions options = kestraOptions(dir);
    options.argv = {"/bin/sh", "-c",
                    "stty -echoctl min 2; { \"$0\"; echo $? >status; } | "
                    "{ head -c 20 >/dev/null; echo pipe-closed >/dev/tty; }; echo run-ended",
                    kKestraPath};
    Term t(options);
    std::optional<pid_t> kestra = processes::kestraUnderShell();
    ASSERT_TRUE(kestra) << t.describe();
    ASSERT_TRUE(t.waitUntil([&] {
        std::optional<termios> mode = processes::terminalModeOf(*kestra);
        return mode && processes::isRaw(*mode);
    })) << t.describe();
    ASSERT_TRUE(t.waitForText("pipe-closed")) << t.describe();
    // Every screen from now on goes into the closed pipe.
    t.sendKeys("S");
    t.sendKeys("\x1b");
    ASSERT_TRUE(t.waitForText("run-ended")) << t.describe();
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(readFile(dir.file("status")), "0\n");
    termios start = t.modeBefore();
    start.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    start.c_cc[VMIN] = 2;
    EXPECT_TRUE(sameMode(start, t.modeAfter()))
        << "found " << describeMode(start) << ", left " << describeMode(t.modeAfter());
}

namespace {
// kestra as a job of a shell with job control: stopped, the shell clears the window and
// waits for the file "go", then brings kestra back with fg.
TermOptions kestraAsAJob(const Scratch& dir) {
    TermOptions options = kestraOptions(dir);
    options.argv = {"/bin/sh", "-c",
                    "set -m; \"$0\"; echo \"stopped $?\"; "
                    "while [ ! -e go ]; do sleep 0.02; done; printf '\\033[H\\033[2J'; "
                    "fg >/dev/null; echo \"ended $?\"",
                    kKestraPath};
    return options;
}

bool kestraStopped(pid_t kestra) {
    std::ifstream in("/proc/" + std::to_string(kestra) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}
} // namespace

// Stopped at an interactive shell, by SIGTSTP or by Ctrl+Z (a byte while the terminal is
// raw, which takes the same path), then fg: stopped, kestra leaves the terminal as it
// found it; continued, it takes keys raw again and the screen comes back whole, a text
// screen typed again. Ctrl+Z is never a key: not in a reply, not the failure's "any key".
TEST(WaysOut, AStopAndContinueGiveTheScreenBack) {
    struct Case {
        const char* name;
        bool ctrlZ; // else SIGTSTP from outside
        const char* screenStyle;
        void (*before)(Term&);
        const char* shownAgain;
        const char* keysAfter;
        std::vector<Event> events;
        int status;
    } cases[] = {
        {"at the main menu",
         false,
         "0",
         [](Term&) {},
         "MAIN-SCREEN",
         "\x1b",
         {Bell, Bell, Bell, Cmd("cls")},
         0},
        {"at a prompt",
         false,
         "0",
         [](Term& t) {
             toJmodemPrompt(t);
             t.sendKeys("half");
             ASSERT_TRUE(t.waitForText("Filename? half")) << t.describe();
         },
         "Filename? half",
         "way\r",
         {Cmd("jmodem s2C:\\OUTBOX\\halfway"), Cmd("cls")},
         0},
        {"Ctrl+Z at the main menu",
         true,
         "0",
         [](Term&) {},
         "MAIN-SCREEN",
         "\x1b",
         {Bell, Bell, Bell, Cmd("cls")},
         0},
        {"Ctrl+Z at a prompt",
         true,
         "0",
         [](Term& t) {
             toJmodemPrompt(t);
             t.sendKeys("half");
             ASSERT_TRUE(t.waitForText("Filename? half")) << t.describe();
         },
         "Filename? half",
         "way\r",
         {Cmd("jmodem s2C:\\OUTBOX\\halfway"), Cmd("cls")},
         0},
        {"Ctrl+Z at a text screen",
         true,
         "1",
         [](Term& t) { ASSERT_TRUE(t.waitForRawMode()) << t.describe(); },
         "TEXT-MAIN",
         "\x1b",
         {Cmd("TYPE TTYPE.BSV"), Cmd("TYPE TTYPE.BSV"), Bell, Bell, Bell, Cmd("cls")},
         0},
        {"Ctrl+Z at a failure's key wait",
         true,
         "0",
         [](Term& t) {
             ASSERT_TRUE(t.waitForText("Hit any key to return to system")) << t.describe();
         },
         "Hit any key to return to system",
         "x",
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeScreens(dir);
        const bool failure = c.status == 1;
        if (failure) {
            ASSERT_EQ(unlink(dir.file("TTYPE.BSV").c_str()), 0); // the failure: no main screen
        } else if (std::string(c.screenStyle) == "1") {
            writeFile(dir.file("TTYPE.BSV"), "TEXT-MAIN\r\nsecond line\r\n");
        }
        ParamDat params;
        params.screenStyle = c.screenStyle;
        writeParamDat(dir, params);
        TermOptions options = kestraAsAJob(dir);
        if (*c.screenStyle == '1')
            setEnv(options, "KESTRA_RECORD_EXEC", kKcmdPath); // kcmd types it
        Term t(options);
        if (!failure) {
            ASSERT_TRUE(t.waitForText("MAIN")) << t.describe();
        }
        c.before(t);
        std::vector<std::string> whole = t.rows();
        std::optional<pid_t> kestra = processes::kestraUnderShell();
        ASSERT_TRUE(kestra);
        if (c.ctrlZ)
            t.sendKeys("\x1a");
        else
            kill(*kestra, SIGTSTP);
        ASSERT_TRUE(t.waitForText("stopped 148")) << t.describe();
        EXPECT_TRUE(kestraStopped(*kestra));
        EXPECT_TRUE(sameMode(t.modeNow(), t.modeBefore())) << describeMode(t.modeNow());
        EXPECT_TRUE(t.cursorVisible());
        writeFile(dir.file("go"), "");
        ASSERT_TRUE(t.waitUntil([&] { return t.rows() == whole; })) << "expected the screen back:\n"
                                                                    << t.describe();
        EXPECT_NE(t.text().find(c.shownAgain), std::string::npos) << t.describe();
        ASSERT_TRUE(t.waitForRawMode()) << t.describe();
        t.sendKeys(c.keysAfter);
        ASSERT_TRUE(t.waitForText("ended " + std::to_string(c.status))) << t.describe();
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.events(), c.events);
        EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()))
            << "found " << describeMode(t.modeBefore()) << ", left " << describeMode(t.modeAfter());
        EXPECT_TRUE(t.penIsDefault()) << t.describe();
    }
}

// A script's input that ends while a step waits for a key: the failure names that step,
// so the main menu, a transfer menu, the line speed and a prompt each give their own.
TEST(WaysOut, InputPastEndOfFileNamesTheStepThatWaited) {
    const char* inputs[] = {"", "S", "Sd", "Sb"}; // main, single, line speed, "Filename"
    std::set<std::string> addresses;
    for (const char* input : inputs) {
        SCOPED_TRACE(std::string("input \"") + input + "\"");
        Scratch dir;
        writeScreens(dir);
        writeScreenRows(dir.file("rate.bsv"), 160 * 2, {"RATE-SCREEN"}, 0x1E);
        writeParamDat(dir, ParamDat{});
        writeFile(dir.file("input"), input);
        TermOptions options = kestraOptions(dir);
        options.argv = {"/bin/sh", "-c", "exec \"$0\" <input", kKestraPath};
        Term t(options);
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 1) << t.describe();
        const std::string& out = t.output();
        std::size_t at = out.find("Input past end of file in module KESTRA   at address ");
        ASSERT_NE(at, std::string::npos) << t.describe();
        addresses.insert(out.substr(at + 53, 9));
    }
    EXPECT_EQ(addresses.size(), std::size(inputs));
}

// Every address a run reports is one kestra(1) lists: the steps that wait for a key or a
// reply included (a menu's key, the line speed, a prompt, the main menu's first key).
TEST(WaysOut, EveryReportedAddressIsInTheManual) {
    const std::string manual = readFile(KESTRA_MANUAL);
    ASSERT_FALSE(manual.empty()) << KESTRA_MANUAL;
    struct Case {
        const char* name;
        const char* input;
        bool paramDat;
        const char* message;
    } cases[] = {
        {"no key at all", "", true, "Input past end of file"},
        {"an unlisted key in the batch menu", "Bz", true, "Input past end of file"},
        {"an unlisted key at the line speed", "Sc", true, "Input past end of file"},
        {"a reply cut off", "B9x", true, "Input past end of file"},
        {"a single-file reply cut off", "Sb", true, "Input past end of file"},
        {"no param.dat", "", false, "File not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeScreens(dir);
        writeScreenRows(dir.file("rate.bsv"), 160 * 2, {"RATE-SCREEN"}, 0x1E);
        if (c.paramDat) writeParamDat(dir, ParamDat{});
        writeFile(dir.file("input"), c.input);
        TermOptions options = kestraOptions(dir);
        options.argv = {"/bin/sh", "-c", "exec \"$0\" <input", kKestraPath};
        Term t(options);
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 1) << t.describe();
        const std::string head = std::string(c.message) + " in module KESTRA   at address ";
        std::size_t at = t.output().find(head);
        ASSERT_NE(at, std::string::npos) << t.describe();
        const std::string address = t.output().substr(at + head.size(), 9);
        EXPECT_NE(manual.find("\\fB" + address + "\\fR"), std::string::npos)
            << address << " is not listed in " << KESTRA_MANUAL;
    }
}

// Without a shell to take the terminal back (kestra leads its own session here), the
// system discards a stop: kestra goes on taking keys raw, its screen as it was.
TEST(WaysOut, AStopThatCannotHappenChangesNothing) {
    Scratch dir;
    writeScreens(dir);
    writeParamDat(dir, ParamDat{});
    Term t(kestraOptions(dir));
    ASSERT_TRUE(t.waitForText("MAIN-SCREEN")) << t.describe();
    std::vector<std::string> whole = t.rows();
    t.sendSignal(SIGTSTP);
    ASSERT_TRUE(t.waitForRawMode()) << t.describe();
    t.sendKeys("S");
    ASSERT_TRUE(t.waitForText("SINGLE-SCREEN")) << t.describe();
    EXPECT_TRUE(processes::isRaw(t.modeNow())) << describeMode(t.modeNow());
    t.sendKeys("\x1b");
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 0);
    EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
}
