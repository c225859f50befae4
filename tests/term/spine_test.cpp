// The start of a run, the main menu and its way out, through the real kestra.
#include "fixtures.h"

#include <cctype>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace {
// Found as a substring while waiting, then compared with a whole row in expectFailureReport, so
// extra text on that row, such as an echoed key, would stop the match.
const std::string kHitAnyKey = "Hit any key to return to system";

// The main screen used by most runs: five rows from row 5, column 10, yellow on blue.
constexpr std::uint16_t kMainOffset = 160 * 5 + 20;
// Bytes of code page 437, as a screen image holds them: \xC9, \xCD and \xBB are the frame pieces
// that the terminal must show as ╔, ═ and ╗ in UTF-8.
const std::vector<std::string> kMainRows = {"\xC9\xCD\xCD KESTRA \xCD\xCD\xBB", "S  Single file",
                                            "B  Batch", "F  Recovery", "Esc  Leave"};
// The low four bits are the foreground, 14, and the next three the background, 1; the cell checks
// below rely on these two numbers.
constexpr unsigned char kMainAttribute = 0x1E;

// Tests that show menus as images need this file before the Term starts, or the run stops with
// "File not found".
void writeMainScreen(const Scratch& dir) {
    writeScreenRows(dir.file("TTYPE.BSV"), kMainOffset, kMainRows, kMainAttribute);
}

// What Escape in a menu leaves in the event list: three bells, then the cls command. The Cmd entry
// comes from the marker that the recorder writes, so a run with another interpreter shows the
// bells alone.
const std::vector<Event> kFinishRun = {Bell, Bell, Bell, Cmd("cls")};

// The first list is taken by value and extended, so a caller's constant such as kFinishRun stays
// as it is.
std::vector<Event> concat(std::vector<Event> a, const std::vector<Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The text of a cleared screen: each row loses its trailing blanks and keeps its line feed, so 25
// empty rows are 25 line feeds.
std::string emptyScreen(int rows = 25) {
    return std::string(static_cast<std::size_t>(rows), '\n');
}

// MESSAGE " in module KESTRA   at address " SSSS ":" OOOO, in upper-case hexadecimal.
bool isReportLine(const std::string& line, const std::string& message) {
    std::string head = message + " in module KESTRA   at address ";
    // The 9 characters after the head are four digits, a colon and four digits. The length is
    // tested before the colon is looked up, which keeps that index inside the line.
    if (!line.starts_with(head) || line.size() != head.size() + 9 || line[head.size() + 4] != ':')
        return false;
    // The colon's place is skipped; lower-case digits a to f are refused. The cast is needed
    // because isdigit is undefined for negative char values, which bytes of UTF-8 text can be.
    for (std::size_t i = head.size(); i < line.size(); ++i)
        if (i != head.size() + 4 && !std::isdigit(static_cast<unsigned char>(line[i])) &&
            !(line[i] >= 'A' && line[i] <= 'F'))
            return false;
    return true;
}

// The failure report: the line, the line (or two, wrapped) that says what failed, holding
// `detail`, an empty line, the request for a key. Returns the row of the request, -1 when
// it is not there.
int expectFailureReport(Term& t, const std::string& message, const std::string& detail = "") {
    // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns a
    // value. A missing request is therefore handled below by returning -1.
    EXPECT_TRUE(t.waitForText(kHitAnyKey)) << t.describe();
    std::vector<std::string> rows = t.rows();
    int request = -1;
    // There is no break, so the lowest matching row on the screen wins.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        if (rows[static_cast<std::size_t>(r)] == kHitAnyKey) request = r;
    // Three rows up is the nearest place for the report: one row of detail and an empty row lie
    // between. With the request on row 5 and two rows of detail, the search starts at row 2 and
    // steps up to the report on row 1. Without a request it starts at -4 and the loop doesn't run.
    int report = request - 3;
    while (report >= 0 && !isReportLine(rows[static_cast<std::size_t>(report)], message))
        --report;
    // This must come before the rows are indexed by `report` and `request`, which may be negative
    // here.
    if (request < 3 || report < 0) {
        ADD_FAILURE() << "no failure report:\n" << t.describe();
        return -1;
    }
    std::string said;
    for (int r = report + 1; r < request - 1; ++r) {
        said += rows[static_cast<std::size_t>(r)];
        // Rows come without trailing blanks, so a blank that fell at the end of a wrapped row
        // would be lost. Each row but the last is padded to the full 80 columns: after the first
        // the text is 80 long, after the second 160, and `detail` can be found across the break.
        if (r + 1 < request - 1) said.resize(80 * static_cast<std::size_t>(r - report), ' ');
    }
    EXPECT_FALSE(said.empty()) << "no line under the report\n" << t.describe();
    // The default empty `detail` is found in whatever text there is, so callers that leave it out
    // check only that something was said.
    EXPECT_NE(said.find(detail), std::string::npos) << detail << "\n" << t.describe();
    EXPECT_EQ(rows[static_cast<std::size_t>(request - 1)], "") << t.describe();
    return request;
}

// After the report: kestra waits for one key, then exits 1 with the mode restored.
void expectKeyEndsFailedRun(Term& t) {
    // The wait is expected to run out. It has to come before the key is sent, or a run that ended
    // by itself would pass unnoticed.
    EXPECT_FALSE(t.waitForExit(Timeout{300})) << "ended without a key";
    t.sendKeys("k");
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 1);
    EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()))
        << describeMode(t.modeBefore()) << " / " << describeMode(t.modeAfter());
}

// Escape in a menu; kestra must be back in raw mode if it has just run a command.
void expectEscapeEndsRun(Term& t, const std::vector<Event>& eventsBefore = {}) {
    // A fatal assertion here returns from this helper only; the test that called it goes on with
    // its next statement.
    ASSERT_TRUE(t.waitForRawMode());
    t.sendKeys("\x1b");
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 0);
    // The whole list is compared, so an unexpected bell or command anywhere in the run fails, as
    // does a missing one.
    EXPECT_EQ(t.events(), concat(eventsBefore, kFinishRun));
    EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()))
        << describeMode(t.modeBefore()) << " / " << describeMode(t.modeAfter());
}
} // namespace

// Each case breaks one thing that kestra reads at its start. The setups are plain function
// pointers, so their lambdas can't capture anything and must work from the Scratch they are given.
TEST(Spine, StartFailuresReportAndWaitForAKey) {
    struct Case {
        const char* name;
        void (*setUp)(const Scratch&);
        const char* message;
        const char* file;   // the line under the report names it, in the run's directory,
        const char* reason; // and says this
    } cases[] = {
        {"no param.dat", [](const Scratch& d) { writeMainScreen(d); }, "File not found",
         "param.dat", "No such file or directory"},
        {"eight fields",
         [](const Scratch& d) {
             std::vector<std::string> fields = ParamDat{}.fields();
             fields.pop_back();
             writeParamLines(d, fields);
             writeMainScreen(d);
         },
         "Input past end of file", "param.dat", "it ends before its 9 fields"},
        {"image missing", [](const Scratch& d) { writeParamDat(d, ParamDat{}); }, "File not found",
         "TTYPE.BSV", "No such file or directory"},
        {"image shorter than its header",
         [](const Scratch& d) {
             writeParamDat(d, ParamDat{});
             // The length is passed because the second byte is zero: without it the string would
             // end after one byte. Six bytes are one short of the header.
             writeFile(d.file("TTYPE.BSV"), std::string("\xFD\x00\xB8\xA0\x00\x02", 6));
         },
         "Bad file mode", "TTYPE.BSV", "6 bytes, less than a screen image's 7-byte header"},
        {"image shorter than its length",
         [](const Scratch& d) {
             writeParamDat(d, ParamDat{});
             std::string cells = imageCells("MAIN MENU", kMainAttribute);
             writeScreenImage(d.file("TTYPE.BSV"), kMainOffset, cells);
             std::string file = readFile(d.file("TTYPE.BSV"));
             // "MAIN MENU" is 9 cells of two bytes, 18 in all, and byte 5 is the low byte of the
             // header's length, which becomes 20. Changing one byte is enough while the length
             // stays below 256.
             file[5] = static_cast<char>(cells.size() + 2); // two bytes more than there are
             writeFile(d.file("TTYPE.BSV"), file);
         },
         "Bad file mode", "TTYPE.BSV", "18 of the 20 image bytes that its header names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        c.setUp(dir);
        TermOptions options = kestraOptions(dir);
        options.typedAhead = "q"; // typed before the failure: discarded, not taken as the key
        Term t(options);
        int request = expectFailureReport(
            t, c.message, std::string(c.file) + " (in " + dir.path + "): " + c.reason);
        // The screen was cleared at the start; the report follows a line break.
        EXPECT_TRUE(isReportLine(t.row(1), c.message)) << t.describe();
        EXPECT_EQ(t.row(0), "");
        EXPECT_EQ(t.text().find("Single file"), std::string::npos) << "main screen shown";
        expectKeyEndsFailedRun(t);
        EXPECT_EQ(t.row(request), kHitAnyKey) << "the key was echoed";
        // The cursor stands at the start of the row below the request, so the shell's prompt would
        // not land on the report.
        EXPECT_EQ(t.cursor(), (Cursor{request + 1, 0}));
        // A failed start rings no bell and runs no command, not even the closing cls.
        EXPECT_EQ(t.events(), std::vector<Event>{});
        EXPECT_EQ(recordedCommands(dir), std::vector<std::string>{});
    }
}

TEST(Spine, MainScreenImageLandsWhereItsHeaderSays) {
    Scratch dir;
    writeParamDat(dir, ParamDat{});
    writeMainScreen(dir);
    Term t(kestraOptions(dir));
    ASSERT_TRUE(t.waitForText("Esc  Leave")) << t.describe();
    // Kept for the last check, which compares it with the screen as it stood when the first
    // closing bell arrived.
    std::vector<std::string> rows = t.rows();
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(rows[static_cast<std::size_t>(r)], "") << "row " << r;
    EXPECT_EQ(rows[5], "          ╔══ KESTRA ══╗");
    EXPECT_EQ(rows[6], "          S  Single file");
    EXPECT_EQ(rows[9], "          Esc  Leave");
    EXPECT_EQ(rows[10], "");
    // Every cell of the image in its colours, the padding of each row included
    // (row 5 column 10 up to row 10 column 9); the cells around it untouched.
    for (int cell = 5 * 80 + 10; cell < 10 * 80 + 10; ++cell) {
        Cell c = t.cell(cell / 80, cell % 80);
        ASSERT_EQ(c.foreground, 14) << "row " << cell / 80 << " column " << cell % 80;
        ASSERT_EQ(c.background, 1) << "row " << cell / 80 << " column " << cell % 80;
        ASSERT_FALSE(c.blink);
    }
    // Cells 409 and 810, just outside the image: it covers cells 410 to 809, five full rows of 80
    // that begin at column 10 and so wrap to column 9 of the next row.
    EXPECT_NE(t.cell(5, 9).background, 1);
    EXPECT_NE(t.cell(10, 10).background, 1);
    EXPECT_EQ(t.cursor(), (Cursor{0, 0})) << "the image moved the cursor";
    expectEscapeEndsRun(t);
    EXPECT_EQ(t.rowsBeforeEvent(0), rows) << "the screen changed before Escape";
}

// An attribute holds the foreground in bits 0 to 3, the background in bits 4 to 6 and blink in bit
// 7. So 0xF3 is 3 on 7, blinking, and not a bright background of 15.
TEST(Spine, ImageColoursAndCharacters) {
    struct Swatch {
        unsigned char attribute;
        int foreground, background;
        bool blink;
    } swatches[] = {
        {0x07, 7, 0, false},  {0x1E, 14, 1, false}, {0x4F, 15, 4, false}, {0x30, 0, 3, false},
        {0x6E, 14, 6, false}, {0x5A, 10, 5, false}, {0x21, 1, 2, false},  {0x7C, 12, 7, false},
        {0x09, 9, 0, false},  {0x8C, 12, 0, true},  {0xF3, 3, 7, true},   {0x0D, 13, 0, false},
        {0x06, 6, 0, false},  {0x0B, 11, 0, false}, {0x08, 8, 0, false},
    };
    // Code page 437 glyphs, control-character glyphs included.
    const std::string glyphs = "\x01\x10\x1E\x7F\xB0\xDB\xE1\xC4";
    // One entry for each byte of `glyphs`, in the same order; the loop at the end pairs them by
    // index.
    const std::vector<std::string> utf8 = {"☺", "►", "▲", "⌂", "░", "█", "ß", "─"};
    std::string cells;
    for (const Swatch& s : swatches)
        cells += imageCells("X", s.attribute);
    cells += imageCells(glyphs, 0x07);
    Scratch dir;
    writeParamDat(dir, ParamDat{});
    writeScreenImage(dir.file("TTYPE.BSV"), 160 * 2, cells);
    Term t(kestraOptions(dir));
    // The last cell of the image, so once it shows, the cells before it have been drawn too.
    ASSERT_TRUE(t.waitForText("─")) << t.describe();
    for (std::size_t i = 0; i < std::size(swatches); ++i) {
        Cell c = t.cell(2, static_cast<int>(i));
        // The unary plus turns the attribute into an int, which prints as a hexadecimal number and
        // not as a character.
        SCOPED_TRACE(testing::Message() << "attribute " << std::hex << +swatches[i].attribute);
        EXPECT_EQ(c.text, "X");
        EXPECT_EQ(c.foreground, swatches[i].foreground);
        EXPECT_EQ(c.background, swatches[i].background);
        EXPECT_EQ(c.blink, swatches[i].blink);
        EXPECT_FALSE(c.bold) << "bright colours are SGR 90-97, not bold";
    }
    // The 15 swatches take columns 0 to 14 of row 2, so the glyphs start at column 15.
    for (std::size_t i = 0; i < utf8.size(); ++i)
        EXPECT_EQ(t.cell(2, static_cast<int>(std::size(swatches) + i)).text, utf8[i]) << i;
    expectEscapeEndsRun(t);
}

TEST(Spine, UnlistedKeysChangeNothing) {
    // Letters, digits, Enter, space, Tab, Backspace, Ctrl+C, a UTF-8 character, F1 in
    // two forms, F12, cursor keys, Home, PgDn, a modified cursor key, Alt+x and an unknown
    // sequence. (Ctrl+Z is no key: it stops kestra, see WaysOut.)
    const std::string keys = "axz19\r \t\x7f\x03\xC3\xA9"
                             "\x1bOP\x1b[11~\x1b[24~\x1b[A\x1b[D\x1b[H\x1b[6~\x1b[1;5C"
                             "\x1bx\x1b[99~";
    Scratch dir;
    writeParamDat(dir, ParamDat{});
    writeMainScreen(dir);
    // What a run with Escape alone writes, byte for byte. The inner block ends that Term before
    // the second one starts in the same directory.
    std::string plainRun;
    {
        Term t(kestraOptions(dir));
        ASSERT_TRUE(t.waitForText("Esc  Leave")) << t.describe();
        expectEscapeEndsRun(t);
        plainRun = t.output();
    }
    Term t(kestraOptions(dir));
    ASSERT_TRUE(t.waitForText("Esc  Leave")) << t.describe();
    std::vector<std::string> shown = t.rows();
    // Sent in one piece, so the closing Escape directly follows an unknown sequence and must still
    // be taken as a key of its own.
    t.sendKeys(keys + "\x1b");
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 0) << "signal " << t.exitStatus().signal;
    EXPECT_EQ(t.events(), kFinishRun);
    EXPECT_EQ(t.rowsBeforeEvent(0), shown);
    EXPECT_EQ(t.output(), plainRun) << "the keys changed what kestra wrote";
    EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
}

TEST(Spine, KeysTypedAheadAreTakenInOrder) {
    Scratch dir;
    ParamDat params;
    // With style 1 each menu's screen is shown by a command, so the event list tells which menus
    // were entered. No screen files are needed, as the recorder only notes the command.
    params.screenStyle = "1";
    writeParamDat(dir, params);
    TermOptions options = kestraOptions(dir);
    // Typed before kestra starts: "x" is dropped, "B" enters the batch menu, and
    // Escape there ends the run.
    options.typedAhead = "xB\x1b";
    Term t(options);
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 0);
    EXPECT_EQ(t.events(), concat({Cmd("TYPE TTYPE.BSV"), Cmd("type batch.bsv")}, kFinishRun));
    EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
}

TEST(Spine, MainMenuKeysEnterTheirMenus) {
    struct Case {
        const char* key;
        const char* screenCommand;
    } cases[] = {
        {"S", "TYPE SINGLE.BSV"}, {"s", "TYPE SINGLE.BSV"}, {"B", "type batch.bsv"},
        {"b", "type batch.bsv"},  {"F", "type recovr.bsv"}, {"f", "type recovr.bsv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Scratch dir;
        ParamDat params;
        params.screenStyle = "1";
        writeParamDat(dir, params);
        Term t(kestraOptions(dir));
        ASSERT_TRUE(t.waitForEvents(1)) << t.describe();
        // The first event shows only that the command was run; raw mode shows that kestra has
        // taken the terminal back and can be sent a key.
        ASSERT_TRUE(t.waitForRawMode());
        t.sendKeys(c.key);
        ASSERT_TRUE(t.waitForEvents(2)) << t.describe();
        expectEscapeEndsRun(t, {Cmd("TYPE TTYPE.BSV"), Cmd(c.screenCommand)});
    }
}

// The style is compared as text after the field is read: blanks around an unquoted 1 are dropped,
// blanks inside quotes count, and "01" is not 1.
TEST(Spine, ScreenStyleChoosesTextOrImage) {
    struct Case {
        const char* written; // as it stands in param.dat
        bool typed;
    } cases[] = {
        {"1", true}, {"1 ", true}, {"\"1 \"", false}, {"01", false},
        {"", false}, {"2", false}, {" 1", true},      {"\"1\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("screenStyle ") + c.written);
        Scratch dir;
        ParamDat params;
        params.screenStyle = c.written;
        writeParamDat(dir, params);
        // Written for the typed cases as well, so that an image loaded by mistake would be seen on
        // the screen.
        writeMainScreen(dir);
        Term t(kestraOptions(dir));
        if (c.typed) {
            ASSERT_TRUE(t.waitForEvents(1)) << t.describe();
            EXPECT_EQ(t.events(), std::vector<Event>{Cmd("TYPE TTYPE.BSV")});
            expectEscapeEndsRun(t, {Cmd("TYPE TTYPE.BSV")});
            // Event 0 is the TYPE command and event 1 the first closing bell. The recorder types
            // nothing, so the screen must be the same at both.
            EXPECT_EQ(t.rowsBeforeEvent(1), t.rowsBeforeEvent(0)) << "an image was loaded";
            EXPECT_EQ(recordedCommands(dir), (std::vector<std::string>{"TYPE TTYPE.BSV", "cls"}));
        } else {
            ASSERT_TRUE(t.waitForText("Esc  Leave")) << t.describe();
            EXPECT_EQ(t.events(), std::vector<Event>{});
            expectEscapeEndsRun(t);
        }
    }
}

TEST(Spine, TextScreenWithoutItsFileIsNoFailure) {
    Scratch dir;
    ParamDat params;
    params.screenStyle = "1";
    writeParamDat(dir, params);
    Term t(kestraOptions(dir));
    ASSERT_TRUE(t.waitForEvents(1)) << t.describe();
    expectEscapeEndsRun(t, {Cmd("TYPE TTYPE.BSV")});
}

TEST(Spine, TextScreenIsTypedByTheInterpreter) {
    Scratch dir;
    ParamDat params;
    params.screenStyle = "1";
    writeParamDat(dir, params);
    // The name is in lower case while the command says TTYPE.BSV, so the text appears only if the
    // interpreter finds files whatever their letter case.
    writeFile(dir.file("ttype.bsv"), "KESTRA MAIN MENU\r\n  S  Single file\r\n");
    TermOptions options = kestraOptions(dir);
    // The recorder still writes its marker, then hands over to kcmd, which does the typing and the
    // clearing; the events below stay the same as with the recorder alone.
    setEnv(options, "KESTRA_RECORD_EXEC", kKcmdPath);
    Term t(options);
    ASSERT_TRUE(t.waitForText("S  Single file")) << t.describe();
    ASSERT_TRUE(t.waitForRawMode());
    EXPECT_EQ(t.row(0), "KESTRA MAIN MENU");
    EXPECT_EQ(t.row(1), "  S  Single file");
    expectEscapeEndsRun(t, {Cmd("TYPE TTYPE.BSV")});
    EXPECT_EQ(t.text(), emptyScreen()) << "kcmd's cls left text behind";
}

TEST(Spine, WithoutComspecKcmdBesideKestraClearsTheScreen) {
    // The empty optional leaves COMSPEC out of the environment, the other sets it to an empty
    // string; both must lead to the same interpreter.
    for (std::optional<std::string> comspec :
         {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        SCOPED_TRACE(comspec ? "COMSPEC empty" : "COMSPEC unset");
        Scratch dir;
        writeParamDat(dir, ParamDat{});
        writeMainScreen(dir);
        TermOptions options = kestraOptions(dir);
        setEnv(options, "COMSPEC", comspec);
        Term t(options);
        ASSERT_TRUE(t.waitForText("Esc  Leave")) << t.describe();
        t.sendKeys("\x1b");
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 0);
        // No Cmd("cls") here, because only the recorder writes that marker; this is why
        // expectEscapeEndsRun can't be used. The empty screen below is the sign that cls was run.
        EXPECT_EQ(t.events(), (std::vector<Event>{Bell, Bell, Bell}));
        EXPECT_EQ(t.text(), emptyScreen());
        EXPECT_EQ(t.cursor(), (Cursor{0, 0}));
        EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
    }
}

TEST(Spine, StopsLeaveDefaultRenditionAndVisibleCursor) {
    struct Case {
        const char* name;
        bool failure;
    } cases[] = {{"Escape", false}, {"failure stop", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeParamDat(dir, ParamDat{});
        writeMainScreen(dir); // coloured; no batch.bsv, so the batch menu fails
        Term t(kestraOptions(dir));
        ASSERT_TRUE(t.waitForText("Esc  Leave")) << t.describe();
        if (c.failure) {
            t.sendKeys("B");
            expectFailureReport(t, "File not found");
            expectKeyEndsFailedRun(t);
        } else {
            expectEscapeEndsRun(t);
        }
        EXPECT_TRUE(t.cursorVisible());
        // The image was drawn in yellow on blue, so colours left set at the end would show here.
        EXPECT_TRUE(t.penIsDefault());
    }
}

TEST(Spine, FatalSignalsRestoreTheTerminal) {
    // SIGINT is sent as a signal because Ctrl+C typed in a menu is just an unlisted key.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        Scratch dir;
        writeParamDat(dir, ParamDat{});
        writeMainScreen(dir);
        Term t(kestraOptions(dir));
        ASSERT_TRUE(t.waitForText("Esc  Leave")) << t.describe();
        // Without this wait the signal could arrive before the mode was changed, and the
        // comparison of modes would prove nothing.
        ASSERT_TRUE(t.waitForRawMode());
        t.sendSignal(signal);
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_NE(t.exitStatus().code, 0) << "a killed run looks finished";
        EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()))
            << describeMode(t.modeBefore()) << " / " << describeMode(t.modeAfter());
        EXPECT_TRUE(t.cursorVisible());
        EXPECT_TRUE(t.penIsDefault());
        // A killed run skips the closing bells and the cls command.
        EXPECT_EQ(t.events(), std::vector<Event>{});
    }
}
