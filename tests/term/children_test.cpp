// While a command runs, the terminal is the user's and the transfer program's:
// Ctrl+C and signals end the program, not kestra, which goes on with the entry's
// end. Whatever mode, colours or cursor the program leaves, kestra's own prompts
// and its end are as always.
#include "fixtures.h"
#include "processes.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

void writeScreens(const Scratch& dir) {
    writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
    writeScreenRows(dir.file("single.bsv"), 160 * 2, {"SINGLE-SCREEN"}, 0x1E);
    writeScreenRows(dir.file("batch.bsv"), 160 * 2, {"BATCH-SCREEN"}, 0x1E);
}

void waitAndType(Term& t, const std::string& text, const std::string& keys) {
    ASSERT_TRUE(t.waitForText(text)) << "waiting for " << text << "\n" << t.describe();
    t.sendKeys(keys);
}

const std::vector<Event> kJmodemSendThenQuietEnd = {Cmd("jmodem s2C:\\OUTBOX\\x.txt"), Cmd("cls")};

} // namespace

TEST(Children, EndingTheTransferProgramLetsTheEntryFinish) {
    struct Case {
        const char* name;
        void (*end)(Term&, pid_t kestra);
    } cases[] = {
        {"Ctrl+C typed", [](Term& t, pid_t) { t.sendKeys("\x03"); }},
        {"SIGTERM sent to it",
         [](Term& t, pid_t kestra) {
             std::optional<pid_t> child = processes::waitForChild(kestra, "sleep");
             ASSERT_TRUE(child) << t.describe();
             kill(*child, SIGTERM);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeScreens(dir);
        writeParamDat(dir, ParamDat{});
        // The transfer runs until it is ended; every other command returns at once.
        std::string program = processes::writeScript(
            dir, "transfer", "case \"$2\" in jmodem*) : >started; exec sleep 60;; esac\n");
        TermOptions options = kestraOptions(dir);
        setEnv(options, "KESTRA_RECORD_EXEC", program);
        Term t(options);
        waitAndType(t, "MAIN-SCREEN", "S");
        waitAndType(t, "SINGLE-SCREEN", "b");
        waitAndType(t, "Filename?", "x.txt\r");
        ASSERT_TRUE(processes::waitForFile(dir.file("started"))) << t.describe();
        std::optional<pid_t> kestra = processes::kestraPid();
        ASSERT_TRUE(kestra);
        // The program has the terminal in the mode kestra found, keys making signals.
        std::optional<termios> mode = processes::terminalModeOf(*kestra);
        ASSERT_TRUE(mode);
        EXPECT_TRUE(sameMode(*mode, t.modeBefore())) << describeMode(*mode);
        c.end(t, *kestra);
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().signal, 0);
        EXPECT_EQ(t.exitStatus().code, 2); // the transfer program did not end well
        EXPECT_EQ(t.events(), kJmodemSendThenQuietEnd);
        EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
    }
}

// A staged send asks for the names right after its copy command, with nothing
// cleared in between: the first thing kestra writes after that program.
TEST(Children, AProgramLeavingRawModeAndOddColoursChangesNothingAfterIt) {
    Scratch dir;
    writeScreens(dir);
    ParamDat params;
    params.dszPathFlag = "NO";
    params.homeDir = "..";
    writeParamDat(dir, params);
    mkdir(dir.file("out").c_str(), 0755);
    std::string program = processes::writeScript(dir, "careless",
                                                 "case \"$2\" in copy*|dsz*)\n"
                                                 "  stty raw -echo -opost\n"
                                                 "  printf '\\033[1;5;7;31;44m\\033[?25l';;\n"
                                                 "esac\n");
    TermOptions options = kestraOptions(dir);
    setEnv(options, "KESTRA_RECORD_EXEC", program);
    Term t(options);
    waitAndType(t, "MAIN-SCREEN", "B");
    waitAndType(t, "BATCH-SCREEN", "9");
    waitAndType(t, "upload??", "out\r");
    ASSERT_TRUE(t.waitForText("Filename(s)?")) << t.describe();

    // The prompt is written in kestra's colours, 7 on 0, with the cursor showing.
    Cursor at = t.cursor();
    ASSERT_GE(at.column, 13) << t.describe();
    Cell f = t.cell(at.row, at.column - 13);
    EXPECT_EQ(f.text, "F") << t.describe();
    EXPECT_TRUE(f.foreground == 7 || f.foreground == -1) << f.foreground;
    EXPECT_TRUE(f.background == 0 || f.background == -1) << f.background;
    EXPECT_FALSE(f.reverse || f.blink || f.bold);
    EXPECT_TRUE(t.cursorVisible());
    // Keys are taken raw and echoed once, by kestra; output is raw too, the rest of the
    // output flags as found.
    std::optional<pid_t> kestra = processes::kestraPid();
    ASSERT_TRUE(kestra);
    std::optional<termios> mode = processes::terminalModeOf(*kestra);
    ASSERT_TRUE(mode);
    EXPECT_TRUE(processes::isRaw(*mode)) << describeMode(*mode);
    EXPECT_EQ(mode->c_oflag, t.modeBefore().c_oflag & ~static_cast<tcflag_t>(OPOST));
    t.sendKeys("x.txt");
    ASSERT_TRUE(t.waitForText("Filename(s)? x.txt")) << t.describe();
    EXPECT_EQ(t.text().find("x.txtx"), std::string::npos) << t.describe();
    t.sendKeys("\r");
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 0);
    EXPECT_EQ(t.events(), (std::vector<Event>{Cmd("copy dsz.com out"), Cmd("dsz port 2 sz x.txt"),
                                              Bell, Bell, Bell}));
    // The mode kestra found, not the one the program left.
    EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()))
        << describeMode(t.modeBefore()) << " / " << describeMode(t.modeAfter());
    EXPECT_TRUE(t.cursorVisible());
    EXPECT_TRUE(t.penIsDefault());
}
