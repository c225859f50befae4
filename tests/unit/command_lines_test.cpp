/*
 * Checks the command lines that the single, batch and recovery menus produce, character for
 * character, along with the questions behind a file list and the matching of keys to rows.
 * Settings pass through lineValuesFrom into a LineValues, a helper adds an answer and sometimes a
 * file list, and checkMenu gives each row's command with those values to buildCommandLine. Rows
 * are found by key through row(), as a pressed key would find them, so a wrong key in a menu fails
 * here too. The last two tests call collectFileList and keyMatches directly and need no settings.
 */
#include "menus/batch_menu.h"
#include "menus/line_speed.h"
#include "menus/menu_keys.h"
#include "menus/prompts.h"
#include "menus/recovery_menu.h"
#include "menus/single_menu.h"
#include "tests/example_params.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {
Settings exampleSettings() {
    return settingsFromFields(exampleFields());
}

// Adds to the settings what depends on the transfer: texts for a speed of 2400, a list of two
// files with full paths, and the raw answer. The list is fixed and is not built from the answer,
// so an expected line shows which of the two its command takes.
LineValues exampleValues(const Settings& settings, const std::string& answer) {
    LineValues values = lineValuesFrom(settings);
    values.speedText = speedTextFor(2400);
    values.bimodemHead = bimodemHeadFor(2400);
    values.fileList = "C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP";
    values.answer = answer;
    return values;
}

// The values of a line that takes nothing but the settings and an answer.
LineValues settingsAndAnswer(const Settings& settings, const std::string& answer = "") {
    LineValues values = lineValuesFrom(settings);
    values.answer = answer;
    return values;
}

// The row that a key chooses in a menu.
const Transfer& row(const TransferMenu& menu, const char* key) {
    // The first matching row wins. Inside the loop the name row means the element and hides the
    // function.
    for (const Transfer& row : menu.rows)
        if (keyMatches(row.keys, key)) return row;
    // ADD_FAILURE marks the test as failed but does not leave the function, which must still
    // return a reference. The last row serves for that, so a menu needs at least one row.
    ADD_FAILURE() << "no row for " << key;
    return menu.rows.back();
}

// A key and the whole command line that its row must give, spaces included.
struct LineCase {
    const char* key;
    const char* expected;
};

// Every row with a command has its case, and every case its row.
void checkMenu(const TransferMenu& menu, std::span<const LineCase> cases,
               const LineValues& values) {
    // Rows with an empty command are left out of the count, so a menu may hold them without a case
    // here. A row that gains a command without a new case makes the counts differ.
    std::size_t commands = 0;
    for (const Transfer& row : menu.rows)
        if (!row.command.empty()) ++commands;
    EXPECT_EQ(cases.size(), commands) << menu.imageFile;
    for (const LineCase& c : cases) {
        const Transfer& transfer = row(menu, c.key);
        EXPECT_EQ(buildCommandLine(transfer.command, values), c.expected)
            << c.key << " " << std::string_view(transfer.name);
    }
}
} // namespace

// Port, directory and file name follow each other directly: "s", "2", "C:\OUT\" and "A.ZIP" become
// "s2C:\OUT\A.ZIP". The backslash before the name comes from the directory setting.
TEST(CommandLines, SingleFileTransfersJoinTheirPiecesWithNothingBetween) {
    const LineCase cases[] = {
        {"b", "jmodem s2C:\\OUT\\A.ZIP"},
        {"a", "jmodem r2C:\\IN\\A.ZIP"},
        {"d", "superk p2 s2400 m ss f C:\\OUT\\A.ZIP"},
        {"c", "superk p2 s2400 m rs f C:\\IN\\A.ZIP"},
        {"E", "superk p2 s2400 m rm f C:\\IN\\A.ZIP"},
        {"F", "superk p2 s2400 m sm f C:\\OUT\\A.ZIP"},
    };
    checkMenu(kSingleMenu, cases, exampleValues(exampleSettings(), "A.ZIP"));
}

// Key 3 puts the raw answer "A.ZIP B.ZIP" after /u, while the other sending rows take the file
// list with its full paths. The dsz receiving rows use C:\DSZIN instead of the receive directory.
TEST(CommandLines, BatchTransfers) {
    const LineCase cases[] = {
        {"0", "lynx r /2 /s C:\\IN\\"},
        {"1", "lynx s /2 /s C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {"2", "bimodem /b2400 /l2 /dC:\\IN\\"},
        {"3", "bimodem /b2400 /l2 /uA.ZIP B.ZIP"},
        {"4", "superk p2 s2400 m rsb f C:\\IN\\"},
        {"5", "superk p2 s2400 m ssb f C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {"6", "superk p2 s2400 m rjb f C:\\IN\\"},
        {"7", "superk p2 s2400 m sjb f C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {"8", "dsz port 2 rz C:\\DSZIN"},
        {"9", "dsz port 2 sz C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {"A", "cmodem /port=2 /rx C:\\IN\\"},
        {"B", "cmodem /port=2 /tx C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {"C", "dsz port 2 rb -g C:\\DSZIN"},
        {"D", "dsz port 2 sb C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {"E", "superk p2 s2400 m rmb f C:\\IN\\"},
        {"F", "superk p2 s2400 m smb f C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
    };
    checkMenu(kBatchMenu, cases, exampleValues(exampleSettings(), "A.ZIP B.ZIP"));
}

TEST(CommandLines, RecoveryResumes) {
    Settings s = exampleSettings();
    // Without its final backslash the directory still appears in the lynx line exactly as set, so
    // nothing is added to it. The dsz line keeps C:\DSZIN and does not depend on this field.
    s.receiveDir = "C:\\IN";
    const LineCase cases[] = {
        {"1", "lynx r /2 /r /s C:\\IN"},
        {"2", "dsz port 2 rz -r C:\\DSZIN"},
    };
    checkMenu(kRecoveryMenu, cases, settingsAndAnswer(s));
}

// Empty values drop out but the blanks around them stay: without a port, "dsz port 2 rz" becomes
// "dsz port  rz" with two blanks, and a missing directory leaves a blank at the end.
TEST(CommandLines, EmptyValuesLeaveTheFixedPiecesJoined) {
    Settings s;
    // Captures s by reference, so the port and directory set further down reach the later calls.
    auto line = [&](const TransferMenu& menu, const char* key, const std::string& answer = "") {
        return buildCommandLine(row(menu, key).command, settingsAndAnswer(s, answer));
    };
    EXPECT_EQ(line(kBatchMenu, "0"), "lynx r / /s ");
    EXPECT_EQ(line(kBatchMenu, "A"), "cmodem /port= /rx ");
    EXPECT_EQ(line(kBatchMenu, "B"), "cmodem /port= /tx ");
    EXPECT_EQ(line(kRecoveryMenu, "1"), "lynx r / /r /s ");
    EXPECT_EQ(line(kRecoveryMenu, "2"), "dsz port  rz -r ");
    s.portNumber = "1";
    s.receiveDir = "C:\\IN";
    // No separator is supplied between directory and name: "C:\IN" and "A.ZIP" give "C:\INA.ZIP".
    EXPECT_EQ(line(kSingleMenu, "a", "A.ZIP"), "jmodem r1C:\\INA.ZIP");
    EXPECT_EQ(line(kSingleMenu, "b", "A.ZIP"), "jmodem s1A.ZIP");
}

TEST(FileList, QuestionsStopAndJoinAsTheAnswersSay) {
    struct Case {
        const char* prefix;
        std::vector<std::string> answers;
        std::vector<std::string> prompts;
        const char* fileList;
    } cases[] = {
        {"", {" a.zip  b.zip"}, {"File/Pathname(s)"}, " a.zip  b.zip"},
        {"", {""}, {"File/Pathname(s)"}, ""},
        {"P\\", {"A", ""}, {"Filename1", "Filename2"}, "P\\A"},
        {"P\\", {"", ""}, {"Filename1", "Filename2"}, "P\\"},
        {"P\\", {"", "B", ""}, {"Filename1", "Filename2", "Filename3"}, "P\\ P\\B"},
        {"P\\", {"A", "B", ""}, {"Filename1", "Filename2", "Filename3"}, "P\\A P\\B"},
        {"P\\",
         {"A", "B", "C", ""},
         {"Filename1", "Filename2", "Filename3", "Filename4"},
         "P\\A P\\B P\\C"},
        {"P\\",
         {"A", "B", "C", "D E"},
         {"Filename1", "Filename2", "Filename3", "Filename4"},
         "P\\A P\\B P\\C P\\D E"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        std::size_t next = 0;
        std::string list = collectFileList(c.prefix, [&](std::string_view prompt) {
            asked.emplace_back(prompt);
            // A question too many gets a text that shows up in the list, instead of a read past
            // the end of the answers.
            return next < c.answers.size() ? c.answers[next++] : std::string("UNEXPECTED");
        });
        EXPECT_EQ(list, c.fileList);
        EXPECT_EQ(asked, c.prompts);
    }
}

TEST(MenuKeys, OneCharacterOfTheRowChoosesIt) {
    struct Case {
        const char* keys;
        // A std::string, because some keys contain a zero byte, at which a C string would end.
        std::string key;
        bool chooses;
    } cases[] = {
        {"Aa", "A", true},
        {"Aa", "a", true},
        {"Aa", "b", false},
        {"\x1b", "\x1b", true},
        {"Aa", "", false},
        {"Aa", "Aa", false},
        {"Aa", std::string("\0A", 2), false}, // an extended key: code 0, then its scan code
        {"Aa", std::string(1, '\0'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyMatches(c.keys, c.key), c.chooses) << c.keys << " / " << c.key;
}
