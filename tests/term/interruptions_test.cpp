// What comes from outside while a run waits: a signal that ends kestra while a transfer
// runs, and a window that changes its size.
#include "fixtures.h"
#include "processes.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

void writeScreens(const Scratch& dir) {
    writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
    writeScreenRows(dir.file("single.bsv"), 160 * 2, {"SINGLE-SCREEN"}, 0x1E);
}

void waitAndType(Term& t, const std::string& text, const std::string& keys) {
    ASSERT_TRUE(t.waitForText(text)) << "waiting for " << text << "\n" << t.describe();
    t.sendKeys(keys);
}

bool gone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

// kestra ended by a signal while the transfer program runs, under a shell that outlives
// it (so that no hangup ends the others): the interpreter and the program end with it,
// and the terminal is left as it was found.
TEST(Interruptions, NoChildOutlivesKestra) {
    struct Case {
        const char* name;
        int signal;
        const char* program;
    } cases[] = {
        {"SIGTERM", SIGTERM, ": >started; exec sleep 60\n"},
        {"SIGHUP", SIGHUP, ": >started; exec sleep 60\n"},
        {"SIGUSR1", SIGUSR1, ": >started; exec sleep 60\n"},
        {"a program deaf to SIGTERM", SIGTERM,
         "trap '' TERM; : >started; while :; do sleep 0.1; done\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeScreens(dir);
        writeParamDat(dir, ParamDat{});
        // kcmd finds the transfer program in the current directory.
        processes::writeScript(dir, "jmodem", c.program);
        TermOptions options = kestraOptions(dir);
        setEnv(options, "KESTRA_RECORD_EXEC", kKcmdPath);
        options.argv = {"/bin/sh", "-c", "\"$0\"; echo \"ended $?\"; read line", kKestraPath};
        Term t(options);
        waitAndType(t, "MAIN-SCREEN", "S");
        waitAndType(t, "SINGLE-SCREEN", "b");
        waitAndType(t, "Filename?", "x.txt\r");
        ASSERT_TRUE(processes::waitForFile(dir.file("started"))) << t.describe();
        std::optional<pid_t> kestra = processes::kestraUnderShell();
        ASSERT_TRUE(kestra);
        std::optional<pid_t> kcmd = processes::waitForChild(*kestra, "kcmd");
        ASSERT_TRUE(kcmd) << t.describe();
        std::optional<pid_t> program;
        ASSERT_TRUE(t.waitUntil([&] {
            program = processes::findChild(*kcmd, "sleep");
            if (!program) program = processes::findChild(*kcmd, "dash");
            return program.has_value();
        })) << t.describe();

        kill(*kestra, c.signal);
        std::string ended = "ended " + std::to_string(128 + c.signal);
        ASSERT_TRUE(t.waitForText(ended, Timeout{20'000})) << t.describe();
        // The shell still runs: whatever is left now, nothing would end it.
        EXPECT_TRUE(gone(*kestra));
        EXPECT_TRUE(gone(*kcmd));
        EXPECT_TRUE(gone(*program));
        EXPECT_TRUE(sameMode(t.modeNow(), t.modeBefore())) << describeMode(t.modeNow());
        t.sendKeys("\r");
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
    }
}

// The window made small and then whole again: what the terminal dropped is painted again,
// at a menu, at a prompt and at a text screen (typed again).
TEST(Interruptions, AScreenComesBackWholeAfterAResize) {
    struct Case {
        const char* name;
        void (*before)(Term&);
        const char* shown;
        const char* keysAfter;
        const char* screenStyle = "0";
    } cases[] = {
        {"at the main menu", [](Term&) {}, "FAR-CORNER", "\x1b"},
        {"at a text screen",
         // Once the command that typed it has ended: until then the terminal is its own.
         [](Term& t) { ASSERT_TRUE(t.waitForRawMode()) << t.describe(); }, "FAR-CORNER", "\x1b",
         "1"},
        {"at a prompt",
         [](Term& t) {
             waitAndType(t, "MAIN-SCREEN", "S");
             waitAndType(t, "SINGLE-SCREEN", "b");
             waitAndType(t, "Filename? ", "half");
             ASSERT_TRUE(t.waitForText("Filename? half")) << t.describe();
         },
         "Filename? half", "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeScreens(dir);
        // Text in the far corner, which any smaller window loses.
        std::vector<std::string> rows(21);
        rows[0] = "MAIN-SCREEN";
        rows[20] = std::string(68, ' ') + "FAR-CORNER";
        writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, rows, 0x1E);
        ParamDat params;
        params.screenStyle = c.screenStyle;
        TermOptions options = kestraOptions(dir);
        if (params.screenStyle == "1") {
            std::string text;
            for (const std::string& row : rows)
                text += row + "\r\n";
            writeFile(dir.file("TTYPE.BSV"), text);
            setEnv(options, "KESTRA_RECORD_EXEC", kKcmdPath); // kcmd types it
        }
        writeParamDat(dir, params);
        Term t(options);
        ASSERT_TRUE(t.waitForText("FAR-CORNER")) << t.describe();
        c.before(t);
        std::vector<std::string> whole = t.rows();
        Cursor cursor = t.cursor();
        t.resize(20, 6);
        ASSERT_TRUE(t.waitUntil([&] { return t.row(0).size() <= 20; }));
        t.resize(80, 25);
        ASSERT_TRUE(t.waitUntil([&] { return t.rows() == whole; })) << "expected the screen back:\n"
                                                                    << t.describe();
        ASSERT_TRUE(t.waitUntil([&] { return t.cursor() == cursor; })) << t.describe();
        EXPECT_NE(t.text().find(c.shown), std::string::npos);
        t.sendKeys(c.keysAfter);
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 0);
    }
}
