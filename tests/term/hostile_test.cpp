// Missing or hostile parts of the machine: settings and screen files that are no
// files, an interpreter that can't be started, a PATH with empty entries and a very
// small terminal. Each ends the run with its failure report and nothing else, or
// goes on as usual; none hangs or breaks the terminal.
#include "fixtures.h"
#include "processes.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
const std::string kHitAnyKey = "Hit any key to return to system";

void writeMainScreen(const Scratch& dir) {
    writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
}

// Root reads any file whatever its mode; without these two capabilities it can't.
const char* const kWithoutFileAccessOverride[] = {"/usr/bin/setpriv", "--bounding-set",
                                                  "-dac_override,-dac_read_search", "--"};

bool canDropFileAccessOverride() {
    return std::system("/usr/bin/setpriv --bounding-set -dac_override,-dac_read_search -- true "
                       ">/dev/null 2>&1") == 0;
}

// The report alone: its line, an empty line and the request for a key below
// whatever was on the screen before; then one key ends the run with status 1.
void expectReportThenEnd(Term& t, const std::string& message, const std::string& detail = "") {
    ASSERT_TRUE(t.waitForText(kHitAnyKey)) << t.describe();
    std::vector<std::string> rows = t.rows();
    int request = -1;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        if (rows[static_cast<std::size_t>(r)] == kHitAnyKey) request = r;
    ASSERT_GE(request, 3) << t.describe();
    const std::string head = message + " in module KESTRA   at address ";
    int report = request - 3;
    while (report >= 0 && !rows[static_cast<std::size_t>(report)].starts_with(head))
        --report;
    ASSERT_GE(report, 0) << t.describe();
    // The line under the report, wrapped over two rows when it is long.
    std::string said;
    for (int r = report + 1; r < request - 1; ++r) {
        said += rows[static_cast<std::size_t>(r)];
        if (r + 1 < request - 1) said.resize(80 * static_cast<std::size_t>(r - report), ' ');
    }
    EXPECT_FALSE(said.empty()) << "no line under the report\n" << t.describe();
    EXPECT_NE(said.find(detail), std::string::npos) << detail << "\n" << t.describe();
    EXPECT_EQ(rows[static_cast<std::size_t>(request - 1)], "");
    t.sendKeys("k");
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 1) << t.describe();
    EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
}

} // namespace

TEST(Hostile, FilesThatCannotBeReadEndTheRunWithTheirMessage) {
    struct Case {
        const char* name;
        void (*setUp)(const Scratch&);
        const char* message;
        bool asUnprivileged; // root would read the file anyway
        const char* detail;  // under the report, behind "NAME (in DIR): "
    } cases[] = {
        {"param.dat a directory",
         [](const Scratch& d) {
             mkdir(d.file("param.dat").c_str(), 0755);
             writeMainScreen(d);
         },
         "File not found", false, "param.dat (in DIR): a directory, not a file"},
        {"param.dat unreadable",
         [](const Scratch& d) {
             writeParamDat(d, ParamDat{});
             chmod(d.file("param.dat").c_str(), 0);
             writeMainScreen(d);
         },
         "Path/File access error", true, "param.dat (in DIR): Permission denied"},
        {"param.dat a FIFO that nobody writes",
         [](const Scratch& d) {
             mkfifo(d.file("param.dat").c_str(), 0644);
             writeMainScreen(d);
         },
         "File not found", false, "param.dat (in DIR): not a regular file"},
        {"the main screen a directory",
         [](const Scratch& d) {
             writeParamDat(d, ParamDat{});
             mkdir(d.file("TTYPE.BSV").c_str(), 0755);
         },
         "File not found", false, "TTYPE.BSV (in DIR): a directory, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        c.setUp(dir);
        TermOptions options = kestraOptions(dir);
        if (c.asUnprivileged && geteuid() == 0) {
            if (!canDropFileAccessOverride()) {
                ADD_FAILURE() << "setpriv can't drop root's file access override here";
                continue;
            }
            options.argv.insert(options.argv.begin(), std::begin(kWithoutFileAccessOverride),
                                std::end(kWithoutFileAccessOverride));
        }
        Term t(options);
        std::string detail = c.detail;
        detail.replace(detail.find("DIR"), 3, dir.path);
        expectReportThenEnd(t, c.message, detail);
        EXPECT_EQ(t.text().find("MAIN-SCREEN"), std::string::npos) << t.describe();
        EXPECT_EQ(recordedCommands(dir), std::vector<std::string>{});
    }
}

TEST(Hostile, AnInterpreterThatCannotBeStartedIsAnIllegalFunctionCall) {
    struct Case {
        const char* name;
        std::string (*comspec)(const Scratch&);
        const char* reason;
    } cases[] = {
        {"missing", [](const Scratch& d) { return d.file("NOCMD.COM"); },
         "No such file or directory"},
        {"not executable",
         [](const Scratch& d) {
             writeFile(d.file("plain.com"), "#!/bin/sh\nexit 0\n");
             chmod(d.file("plain.com").c_str(), 0644);
             return d.file("plain.com");
         },
         "Permission denied"},
        {"a directory",
         [](const Scratch& d) {
             mkdir(d.file("cmddir").c_str(), 0755);
             return d.file("cmddir");
         },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        ParamDat params;
        params.screenStyle = "1"; // the main screen is typed by the interpreter
        writeParamDat(dir, params);
        writeMainScreen(dir);
        TermOptions options = kestraOptions(dir);
        setEnv(options, "COMSPEC", c.comspec(dir));
        Term t(options);
        expectReportThenEnd(t, "Illegal function call",
                            "the command interpreter " + c.comspec(dir) +
                                " could not be started: " + c.reason);
        EXPECT_EQ(t.events(), std::vector<Event>{});
    }
}

// Empty PATH entries name the current directory, which kcmd searches first anyway.
TEST(Hostile, KcmdWithEmptyPathEntries) {
    struct Case {
        const char* name;
        const char* path; // "BIN" stands for the directory holding "hello"
        bool inCurrent;   // "hello" in the current directory instead
        bool runs;
    } cases[] = {
        {"empty entries around the directory", "::BIN:", false, true},
        {"only empty entries", "::", false, false},
        {"only empty entries, program in the current directory", "::", true, true},
        {"PATH empty", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        mkdir(dir.file("bin").c_str(), 0755);
        mkdir(dir.file("work").c_str(), 0755);
        std::string hello = c.inCurrent ? "work/hello" : "bin/hello";
        writeFile(dir.file(hello), "#!/bin/sh\necho HELLO-RAN\n");
        chmod(dir.file(hello).c_str(), 0755);
        std::string path = c.path;
        if (std::size_t at = path.find("BIN"); at != std::string::npos)
            path.replace(at, 3, dir.file("bin"));

        TermOptions options;
        options.argv = {kKcmdPath, "/C", "hello"};
        options.directory = dir.file("work");
        setEnv(options, "PATH", path);
        Term t(options);
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().signal, 0) << t.describe();
        if (c.runs) {
            EXPECT_EQ(t.exitStatus().code, 0) << t.describe();
            EXPECT_NE(t.text().find("HELLO-RAN"), std::string::npos) << t.describe();
        } else {
            EXPECT_NE(t.exitStatus().code, 0) << t.describe();
            EXPECT_NE(t.text().find("hello"), std::string::npos) << t.describe();
            EXPECT_EQ(t.text().find("HELLO-RAN"), std::string::npos) << t.describe();
        }
    }
}

// On a 20x10 terminal a full 80x25 screen shows its top left corner, nothing
// wrapped into the rows below; a prompt and its reply wrap at the edge, and the run
// goes on to its end.
TEST(Hostile, ATwentyByTenTerminal) {
    Scratch dir;
    writeParamDat(dir, ParamDat{});
    std::vector<std::string> page;
    for (int r = 0; r < 25; ++r) {
        std::string row;
        for (int c = 0; c < 80; ++c)
            row += static_cast<char>('a' + (r + c) % 26);
        page.push_back(row);
    }
    std::vector<std::string> single = page;
    page[0].replace(0, 4, "MAIN");
    single[0].replace(0, 6, "SINGLE");
    writeScreenRows(dir.file("TTYPE.BSV"), 0, page, 0x1E);
    writeScreenRows(dir.file("single.bsv"), 0, single, 0x1E);
    TermOptions options = kestraOptions(dir);
    options.columns = 20;
    options.rows = 10;
    Term t(options);

    ASSERT_TRUE(t.waitUntil([&] { return t.row(9) == page[9].substr(0, 20); })) << t.describe();
    ASSERT_EQ(t.rows().size(), 10u);
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(t.row(r), page[static_cast<std::size_t>(r)].substr(0, 20)) << "row " << r << "\n"
                                                                             << t.describe();

    t.sendKeys("S");
    ASSERT_TRUE(t.waitForText("SINGLE")) << t.describe();
    t.sendKeys("b");
    ASSERT_TRUE(t.waitForText("Filename?")) << t.describe();
    const std::string reply = "a-rather-long-file-name.txt";
    t.sendKeys(reply);
    ASSERT_TRUE(t.waitUntil([&] { return t.text().find(".txt") != std::string::npos; }))
        << t.describe();
    EXPECT_EQ(t.row(0), "Filename? a-rather-l");
    t.sendKeys("\r");
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 0) << t.describe();
    EXPECT_EQ(recordedCommands(dir),
              (std::vector<std::string>{"jmodem s2C:\\OUTBOX\\" + reply, "cls"}));
    EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
}
