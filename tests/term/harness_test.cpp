// The harness itself, on small shell programs and the recorder: a fault here
// would make every kestra test say the wrong thing.
#include "fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {
// Runs argv directly, with no shell between, so arguments arrive unsplit and the exit status is
// the program's own. In each test the Scratch is declared before the Term and so destroyed after
// it: a program still running is killed before its directory goes.
TermOptions program(const Scratch& dir, std::vector<std::string> argv) {
    TermOptions options;
    options.argv = std::move(argv);
    options.directory = dir.path;
    return options;
}

// The recorder's path travels in the environment, so a script can write "$RECORDER" and needs no
// quoting of the path itself.
TermOptions shell(const Scratch& dir, const std::string& script) {
    TermOptions options = program(dir, {"/bin/sh", "-c", script});
    setEnv(options, "RECORDER", kRecorderPath);
    return options;
}
} // namespace

TEST(Harness, ColoursAreReportedInPcNumbers) {
    // ANSI 0-7 are black, red, green, yellow, blue, magenta, cyan, white.
    constexpr int pcForAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The single quotes keep the shell off the backslashes; printf turns \033 into Escape. For a =
    // 1 the loop adds ESC[31;46m and an n: ANSI red on cyan, expected back as PC 4 on 3.
    std::string script = "printf '";
    for (int a = 0; a < 8; ++a)
        script += "\\033[3" + std::to_string(a) + ";4" + std::to_string(7 - a) + "mn";
    // 90 to 97 are the bright foregrounds. They set no background, so each b keeps the 40 left by
    // the last n.
    for (int a = 0; a < 8; ++a)
        script += "\\033[9" + std::to_string(a) + "mb";
    // SGR 0 has to come before "default", or column 16 would still carry the last colours. The
    // cursor address 3;7 counts from 1 and is read back as {2, 6}, counting from 0.
    script += "\\033[0mdefault\\033[5;1m\\033[3;7H'";
    Scratch dir;
    Term t(shell(dir, script));
    ASSERT_TRUE(t.waitForExit()) << t.text();
    for (int a = 0; a < 8; ++a) {
        Cell normal = t.cell(0, a), bright = t.cell(0, 8 + a);
        EXPECT_EQ(normal.foreground, pcForAnsi[a]) << "ANSI " << a;
        EXPECT_EQ(normal.background, pcForAnsi[7 - a]) << "ANSI " << 7 - a;
        EXPECT_EQ(bright.foreground, pcForAnsi[a] + 8) << "ANSI bright " << a;
        EXPECT_FALSE(normal.bold);
    }
    Cell plain = t.cell(0, 16);
    EXPECT_EQ(plain.text, "d");
    EXPECT_EQ(plain.foreground, -1);
    EXPECT_EQ(plain.background, -1);
    EXPECT_EQ(t.row(0), "nnnnnnnnbbbbbbbbdefault");
    EXPECT_EQ(t.cursor(), (Cursor{2, 6}));
    EXPECT_FALSE(t.penIsDefault()); // blink and bold are still set
}

TEST(Harness, CursorVisibilityAndPenAfterTheRun) {
    Scratch dir;
    {
        Term t(shell(dir, "printf '\\033[?25l\\033[31m'"));
        ASSERT_TRUE(t.waitForExit());
        EXPECT_FALSE(t.cursorVisible());
        EXPECT_FALSE(t.penIsDefault());
    }
    {
        Term t(shell(dir, "printf '\\033[?25l\\033[31;5m\\033[?25h\\033[0m'"));
        ASSERT_TRUE(t.waitForExit());
        EXPECT_TRUE(t.cursorVisible());
        EXPECT_TRUE(t.penIsDefault());
    }
}

TEST(Harness, CharactersAreUtf8) {
    Scratch dir;
    Term t(shell(dir, "printf '\\342\\225\\224\\342\\225\\220x\\316\\261'")); // ╔═xα
    ASSERT_TRUE(t.waitForExit());
    EXPECT_EQ(t.row(0), "╔═xα");
    // Columns count characters, not bytes: the nine bytes printed fill four cells, so α is in
    // column 3 and column 4 is empty.
    EXPECT_EQ(t.cell(0, 0).text, "╔");
    EXPECT_EQ(t.cell(0, 3).text, "α");
    EXPECT_EQ(t.cell(0, 4).text, " ");
}

TEST(Harness, WaitForTextSeesTrailingBlanksAndLineBreaks) {
    Scratch dir;
    // The sleep keeps the program alive, so the wait for "absent" can fail only by its timeout,
    // not by an exit. Term's destructor then kills the sleeping program.
    Term t(shell(dir, "printf 'Filename? \\r\\nnext'; sleep 30"));
    EXPECT_TRUE(t.waitForText("Filename? ")) << t.describe();
    EXPECT_TRUE(t.waitForText("Filename?\nnext")) << t.describe();
    EXPECT_EQ(t.row(0), "Filename?");
    EXPECT_FALSE(t.waitForText("absent", Timeout{50}));
    EXPECT_FALSE(t.exited());
}

TEST(Harness, BellsAndRecordedCommandsComeInOrder) {
    Scratch dir;
    // The BEL after "title" ends the title sequence and is no bell, so it must give no event. That
    // leaves six: bell, command, bell, command, bell, bell.
    TermOptions options =
        shell(dir, "printf 'abc\\a'; \"$RECORDER\" /C 'jmodem s2C:\\OUT\\A.ZIP'; printf '\\a';"
                   " printf '\\033]0;title\\a'; \"$RECORDER\" /C CLS; printf '\\a\\a'");
    setEnv(options, "KESTRA_RECORD", dir.file("commands.log"));
    Term t(options);
    ASSERT_TRUE(t.waitForExit());
    EXPECT_EQ(t.events(), (std::vector<Event>{Bell, Cmd("jmodem s2C:\\OUT\\A.ZIP"), Bell,
                                              Cmd("CLS"), Bell, Bell}));
    EXPECT_EQ(recordedCommands(dir), (std::vector<std::string>{"jmodem s2C:\\OUT\\A.ZIP", "CLS"}));
    // The recorder's "cls" cleared what came before; the markers show nothing.
    EXPECT_EQ(t.text(), std::string(25, '\n'));
    EXPECT_EQ(t.rowsBeforeEvent(0)[0], "abc");
    // Event 4 is the first bell after CLS, so its snapshot already shows the cleared screen.
    EXPECT_EQ(t.rowsBeforeEvent(4)[0], "");
}

TEST(Harness, ALongCommandIsRecordedWhole) {
    Scratch dir;
    // 14 + 110 = 124 characters, more than the 80 columns of a row: the command must come back as
    // one event, neither cut nor wrapped.
    std::string command = "dsz port 2 sz " + std::string(110, 'N');
    Term t(shell(dir, "\"$RECORDER\" /C '" + command + "'; printf done"));
    ASSERT_TRUE(t.waitForExit());
    EXPECT_EQ(t.events(), std::vector<Event>{Cmd(command)});
    // "done" at the very start of row 0 proves that the report neither showed nor moved the
    // cursor.
    EXPECT_EQ(t.row(0), "done");
}

TEST(Harness, RecorderReportsAWrongArgumentShape) {
    Scratch dir;
    struct Case {
        std::string args;
        std::string recorded;
    } cases[] = {
        {"/C cls extra", "!argc=4 [/C] [cls] [extra]"},
        {"/C", "!argc=2 [/C]"},
        {"/c cls", "!argc=3 [/c] [cls]"},
    };
    for (const Case& c : cases) {
        // The arguments are left unquoted for the shell to split. argc counts the recorder itself,
        // so "/C cls extra" makes 4; "/c cls" has the right count but fails on the lower-case
        // letter.
        Term t(shell(dir, "\"$RECORDER\" " + c.args));
        ASSERT_TRUE(t.waitForExit());
        EXPECT_EQ(t.events(), std::vector<Event>{Cmd(c.recorded)}) << c.args;
    }
}

TEST(Harness, RecorderExitStatusAndDelegation) {
    Scratch dir;
    {
        TermOptions options = program(dir, {kRecorderPath, "/C", "lynx s /2 A"});
        setEnv(options, "KESTRA_RECORD_STATUS", "3");
        Term t(options);
        ASSERT_TRUE(t.waitForExit());
        EXPECT_EQ(t.exitStatus().code, 3);
    }
    {
        TermOptions options = program(dir, {kRecorderPath, "/C", "type x.txt"});
        setEnv(options, "KESTRA_RECORD_EXEC", "/bin/echo");
        Term t(options);
        ASSERT_TRUE(t.waitForExit());
        EXPECT_EQ(t.exitStatus().code, 0);
        EXPECT_EQ(t.events(), std::vector<Event>{Cmd("type x.txt")});
        EXPECT_EQ(t.row(0), "/C type x.txt"); // echo got the recorder's arguments
    }
}

TEST(Harness, ExitStatusAndSignal) {
    Scratch dir;
    {
        Term t(shell(dir, "exit 5"));
        ASSERT_TRUE(t.waitForExit());
        EXPECT_EQ(t.exitStatus().code, 5);
        EXPECT_EQ(t.exitStatus().signal, 0);
    }
    {
        // $$ is the shell's own process number, so the program itself dies by the signal and code
        // keeps its initial -1.
        Term t(shell(dir, "kill -TERM $$"));
        ASSERT_TRUE(t.waitForExit());
        EXPECT_EQ(t.exitStatus().code, -1);
        EXPECT_EQ(t.exitStatus().signal, SIGTERM);
    }
}

TEST(Harness, TerminalModeBeforeAndAfter) {
    Scratch dir;
    {
        Term t(shell(dir, "stty raw -echo"));
        ASSERT_TRUE(t.waitForExit());
        EXPECT_FALSE(sameMode(t.modeBefore(), t.modeAfter()));
        EXPECT_TRUE(t.modeBefore().c_lflag & ICANON);
        EXPECT_FALSE(t.modeAfter().c_lflag & ICANON);
    }
    {
        // Command substitution redirects only stty's output; its input is still the terminal,
        // whose mode it saves and later restores.
        Term t(shell(dir, "s=$(stty -g); stty raw -echo; stty \"$s\""));
        ASSERT_TRUE(t.waitForExit());
        EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()))
            << describeMode(t.modeBefore()) << " / " << describeMode(t.modeAfter());
    }
}

TEST(Harness, KeysArriveUnchangedAndTheTerminalAnswers) {
    Scratch dir;
    // The program asks where the cursor is, then shows the bytes it reads.
    Term t(shell(dir, "stty raw -echo; printf '\\033[3;5H\\033[6n'; head -c 6 | od -An -tx1;"
                      " printf ready; head -c 5 | od -An -tx1"));
    // "ready" is printed after the first head has taken the six-byte reply, so the keys sent next
    // go to the second one. Raw mode matters for both: neither input ends in a newline, which
    // cooked mode would wait for.
    ASSERT_TRUE(t.waitForText("ready")) << t.text();
    // Raw mode also stops newlines from returning to column 0, so the dump is looked for anywhere
    // in the text and not at a row's start.
    EXPECT_NE(t.text().find("1b 5b 33 3b 35 52"), std::string::npos) << t.text(); // ESC[3;5R
    // A hex escape in C++ takes in every hex digit that follows. O and x are none, but a key such
    // as "a" right after \x1b would need a split literal.
    t.sendKeys("\x1bOP\x1bx");
    ASSERT_TRUE(t.waitForExit());
    EXPECT_NE(t.text().find("1b 4f 50 1b 78"), std::string::npos) << t.text();
}

TEST(Harness, TypedAheadKeysWaitForTheProgram) {
    Scratch dir;
    TermOptions options = shell(dir, "stty raw -echo; head -c 3 | od -An -tx1");
    options.typedAhead = "xB\x1b";
    Term t(options);
    ASSERT_TRUE(t.waitForExit());
    // The keys were echoed in cooked mode before stty ran, so the screen holds more than the dump.
    EXPECT_NE(t.text().find("78 42 1b"), std::string::npos) << t.text();
}

TEST(Harness, SizeAndWorkingDirectory) {
    Scratch dir;
    TermOptions options = shell(dir, "stty size; pwd");
    options.columns = 100;
    options.rows = 30;
    Term t(options);
    ASSERT_TRUE(t.waitForExit());
    // stty size prints rows first, then columns.
    EXPECT_EQ(t.row(0), "30 100");
    EXPECT_EQ(t.rows().size(), 30u);
    // The scratch path may lead through a symbolic link, while pwd prints the resolved path when
    // the inherited PWD names another directory.
    EXPECT_EQ(t.row(1), std::filesystem::canonical(dir.path).string());
}
