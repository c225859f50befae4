#include "menus/batch_transfers.h"
#include "menus/line_speed.h"
#include "menus/prompts.h"
#include "menus/recovery_transfers.h"
#include "menus/single_transfers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
Settings exampleSettings() {
    Settings s;
    s.portNumber = "2";
    s.receiveDir = "C:\\IN\\";
    s.dszReceiveDir = "C:\\DSZIN";
    s.uploadDirFlag = "YES";
    s.uploadDir = "C:\\OUT\\";
    deriveSettings(s);
    return s;
}

LineValues exampleValues(const std::string& answer) {
    return {speedTextFor(2400), bimodemHeadFor(2400), "C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP", answer};
}

struct LineCase {
    const Transfer* transfer;
    const char* expected;
};
} // namespace

TEST(CommandLines, SingleFileTransfersJoinTheirPiecesWithNothingBetween) {
    const LineCase cases[] = {
        {&single::kJmodemSend, "jmodem s2C:\\OUT\\A.ZIP"},
        {&single::kJmodemReceive, "jmodem r2C:\\IN\\A.ZIP"},
        {&single::kSuperkSendSs, "superk p2 s2400 m ss f C:\\OUT\\A.ZIP"},
        {&single::kSuperkReceiveRs, "superk p2 s2400 m rs f C:\\IN\\A.ZIP"},
        {&single::kSuperkReceiveRm, "superk p2 s2400 m rm f C:\\IN\\A.ZIP"},
        {&single::kSuperkSendSm, "superk p2 s2400 m sm f C:\\OUT\\A.ZIP"},
    };
    Settings s = exampleSettings();
    for (const LineCase& c : cases)
        EXPECT_EQ(buildCommandLine(*c.transfer, s, exampleValues("A.ZIP")), c.expected)
            << c.transfer->name;
}

TEST(CommandLines, BatchTransfers) {
    const LineCase cases[] = {
        {&batch::kLynxReceive, "lynx r /2 /s C:\\IN\\"},
        {&batch::kLynxSend, "lynx s /2 /s C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {&batch::kBimodemReceive, "bimodem /b2400 /l2 /dC:\\IN\\"},
        {&batch::kBimodemSend, "bimodem /b2400 /l2 /uA.ZIP B.ZIP"},
        {&batch::kSuperkReceiveRsb, "superk p2 s2400 m rsb f C:\\IN\\"},
        {&batch::kSuperkSendSsb, "superk p2 s2400 m ssb f C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {&batch::kSuperkReceiveRjb, "superk p2 s2400 m rjb f C:\\IN\\"},
        {&batch::kSuperkSendSjb, "superk p2 s2400 m sjb f C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {&batch::kDszZmodemReceive, "dsz port 2 rz C:\\DSZIN"},
        {&batch::kDszZmodemSend, "dsz port 2 sz C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {&batch::kCmodemReceive, "cmodem /port=2 /rx C:\\IN\\"},
        {&batch::kCmodemSend, "cmodem /port=2 /tx C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {&batch::kDszYmodemGReceive, "dsz port 2 rb -g C:\\DSZIN"},
        {&batch::kDszYmodemSend, "dsz port 2 sb C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
        {&batch::kSuperkReceiveRmb, "superk p2 s2400 m rmb f C:\\IN\\"},
        {&batch::kSuperkSendSmb, "superk p2 s2400 m smb f C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP"},
    };
    Settings s = exampleSettings();
    for (const LineCase& c : cases)
        EXPECT_EQ(buildCommandLine(*c.transfer, s, exampleValues("A.ZIP B.ZIP")), c.expected)
            << c.transfer->name;
}

TEST(CommandLines, RecoveryResumes) {
    Settings s = exampleSettings();
    s.receiveDir = "C:\\IN";
    EXPECT_EQ(buildCommandLine(recovery::kLynxResume, s, {}), "lynx r /2 /r /s C:\\IN");
    EXPECT_EQ(buildCommandLine(recovery::kDszResume, s, {}), "dsz port 2 rz -r C:\\DSZIN");
}

TEST(CommandLines, EmptyValuesLeaveTheFixedPiecesJoined) {
    Settings s;
    EXPECT_EQ(buildCommandLine(batch::kLynxReceive, s, {}), "lynx r / /s ");
    EXPECT_EQ(buildCommandLine(batch::kCmodemReceive, s, {}), "cmodem /port= /rx ");
    EXPECT_EQ(buildCommandLine(batch::kCmodemSend, s, {}), "cmodem /port= /tx ");
    EXPECT_EQ(buildCommandLine(recovery::kLynxResume, s, {}), "lynx r / /r /s ");
    EXPECT_EQ(buildCommandLine(recovery::kDszResume, s, {}), "dsz port  rz -r ");
    s.portNumber = "1";
    s.receiveDir = "C:\\IN";
    EXPECT_EQ(buildCommandLine(single::kJmodemReceive, s, {"", "", "", "A.ZIP"}),
              "jmodem r1C:\\INA.ZIP");
    EXPECT_EQ(buildCommandLine(single::kJmodemSend, s, {"", "", "", "A.ZIP"}), "jmodem s1A.ZIP");
}

TEST(LineSpeed, TheThreeSpeedsAndTheirTexts) {
    EXPECT_EQ(speedTextFor(1200), " s1200");
    EXPECT_EQ(speedTextFor(2400), " s2400");
    EXPECT_EQ(speedTextFor(9600), " s9600");
    EXPECT_EQ(bimodemHeadFor(1200), "bimodem /b1200");
    EXPECT_EQ(bimodemHeadFor(9600), "bimodem /b9600");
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
            return next < c.answers.size() ? c.answers[next++] : std::string("UNEXPECTED");
        });
        EXPECT_EQ(list, c.fileList);
        EXPECT_EQ(asked, c.prompts);
    }
}
