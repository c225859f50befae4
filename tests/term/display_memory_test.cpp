// Display memory as the screen shows it: a clear blanks it, as on a PC, and the last
// clear of a run leaves the terminal's own colours behind.
#include "fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
void waitAndType(Term& t, const std::string& text, const std::string& keys) {
    ASSERT_TRUE(t.waitForText(text)) << "waiting for " << text << "\n" << t.describe();
    t.sendKeys(keys);
}
} // namespace

// The single-file screen sets only the colour of one cell, the attribute byte of row 5,
// column 10. The main screen had an X there; the clear in between blanked it.
TEST(DisplayMemory, AClearLeavesNothingOfTheScreenBefore) {
    Scratch dir;
    writeParamDat(dir, ParamDat{});
    writeScreenRows(dir.file("TTYPE.BSV"), 160 * 5, {std::string(10, '.') + "X MAIN-SCREEN"}, 0x1E);
    std::string attribute(1, '\x4F'); // white on red
    writeScreenImage(dir.file("single.bsv"), 160 * 5 + 2 * 10 + 1, attribute);
    Term t(kestraOptions(dir));
    waitAndType(t, "X MAIN-SCREEN", "S");
    ASSERT_TRUE(t.waitUntil([&] { return t.cell(5, 10).background == 4; })) << t.describe();
    EXPECT_EQ(t.cell(5, 10).text, " ") << t.describe();
    EXPECT_EQ(t.cell(5, 10).foreground, 15);
    EXPECT_EQ(t.row(5), "") << t.describe();
    t.sendKeys("\x1b");
    ASSERT_TRUE(t.waitForExit()) << t.describe();
}

// On a light-themed terminal the window must not stay black behind the shell: every cell
// that the last clear blanked is in the terminal's default colours.
TEST(DisplayMemory, TheLastClearIsInTheTerminalsOwnColours) {
    struct Case {
        const char* name;
        bool staged;
        const char* menuKeys;
        std::vector<Event> events;
    } cases[] = {
        {"finishRun, through the interpreter's cls", false, "\x1b", {Bell, Bell, Bell, Cmd("cls")}},
        {"finishStagedRun, kestra's own clear", true, "B8", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        ParamDat params;
        if (c.staged) {
            params.dszPathFlag = "NO";
            params.homeDir = "..";
            params.dszStageDir = "stage";
            mkdir(dir.file("stage").c_str(), 0755);
            writeFile(dir.file("stage/dsz.com"), "#!/bin/sh\nexit 0\n");
            chmod(dir.file("stage/dsz.com").c_str(), 0755);
        }
        writeParamDat(dir, params);
        writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
        writeScreenRows(dir.file("batch.bsv"), 160 * 2, {"BATCH-SCREEN"}, 0x1E);
        TermOptions options = kestraOptions(dir);
        setEnv(options, "KESTRA_RECORD_EXEC", kKcmdPath); // kcmd's own CLS
        Term t(options);
        ASSERT_TRUE(t.waitForText("MAIN-SCREEN")) << t.describe();
        std::string keys = c.menuKeys;
        if (keys.size() > 1) {
            waitAndType(t, "MAIN-SCREEN", keys.substr(0, 1));
            waitAndType(t, "BATCH-SCREEN", keys.substr(1));
        } else {
            t.sendKeys(keys);
        }
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 0) << t.describe();
        if (!c.events.empty()) {
            EXPECT_EQ(t.events(), c.events);
        }
        for (int r = 0; r < 25; ++r)
            for (int col = 0; col < 80; col += 7) {
                Cell cell = t.cell(r, col);
                ASSERT_EQ(cell.background, -1) << "row " << r << ", column " << col << "\n"
                                               << t.describe();
            }
        EXPECT_TRUE(t.penIsDefault());
    }
}
