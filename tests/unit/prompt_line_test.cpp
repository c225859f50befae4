/*
 * Runs promptLine on typed bytes and compares the reply it returns with the exact output. Input is
 * queued first, and what one call leaves unread serves the next. Prompts that end the run are
 * tested in a child process, whose exit code and output are checked.
 */
#include "console/failure.h"
#include "console/prompt.h"
#include "std_streams.h"

using PromptLine = StdStreams;

TEST_F(PromptLine, RefusedLinesAreAskedAgain) {
    // The comma makes the first line unacceptable. The second is echoed with its blanks, but the
    // reply comes back without them.
    type("a,b\r\n  C:\\IN  \r\n");
    std::string reply;
    std::string shown = output([&] { reply = promptLine("Directory"); });
    EXPECT_EQ(reply, "C:\\IN");
    EXPECT_EQ(shown, "Directory? a,b\r\n\r\nRedo from start\r\nDirectory?   C:\\IN  \r\n");
}

TEST_F(PromptLine, LinesEndAtReturnOrLineFeed) {
    type("one\r\ntwo\n\nthree\r\r\n");
    std::string replies[4];
    std::string shown = output([&] {
        for (std::string& reply : replies)
            reply = promptLine("Name");
    });
    EXPECT_EQ(replies[0], "one");
    EXPECT_EQ(replies[1], "two");
    EXPECT_EQ(replies[2], "");
    EXPECT_EQ(replies[3], "three");
    EXPECT_EQ(shown, "Name? one\r\nName? two\r\nName? \r\nName? three\r\n");
    // The second CR of "\r\r\n" ends an empty fifth line, and the LF belongs to it.
    std::string fifth, sixth;
    output([&] { fifth = promptLine("More"); });
    type("x\n");
    output([&] { sixth = promptLine("More"); });
    EXPECT_EQ(fifth, "");
    EXPECT_EQ(sixth, "x");
}

TEST_F(PromptLine, EditingKeysFromAStream) {
    // Left and 7F erase the "b" before "d". The literal is split because "\x7fc" would be read as
    // one hex escape.
    type("abd\x1b[D\x7f"
         "c\x1b[H>\x1b[F<\r");
    std::string reply;
    output([&] { reply = promptLine("P"); });
    EXPECT_EQ(reply, ">acd<");
}

TEST_F(PromptLine, The256thCharacterRingsTheBell) {
    type(std::string(256, 'x') + "\r");
    std::string reply;
    std::string shown = output([&] { reply = promptLine("P"); });
    EXPECT_EQ(reply, std::string(255, 'x'));
    EXPECT_EQ(shown.find('\a'), shown.rfind('\a'));
    EXPECT_NE(shown.find('\a'), std::string::npos);
}

// The pattern is matched against standard error, so standard output is sent there. Exit code 99
// means the pipe failed, 98 that promptLine returned.
TEST(PromptBreak, CtrlCEndsTheRunBehindTheReply) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            int fds[2];
            if (pipe(fds) != 0 || write(fds[1], "ab\x1b[D\x03zz\r", 9) != 9) std::_Exit(99);
            dup2(fds[0], STDIN_FILENO);
            promptLine("Name");
            std::_Exit(98);
        },
        ::testing::ExitedWithCode(kExitBreak), "^Name\\? ab\x1b\\[1D\x1b\\[1C\\*Break\\*\x1b\\[0m");
}

TEST(Stop, LeavesTheDefaultRenditionAndAVisibleCursorOnly) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            stop();
        },
        ::testing::ExitedWithCode(kExitNormal), "^\x1b\\[0m\x1b\\[\\?25h$");
}
