/*
 * Runs the keyboard on real descriptors, so reading, decoding and waiting are tested together.
 * pollKey gives an empty string when no key is ready, while readKey waits for one. The end of
 * input ends the whole process, so those tests run in a child with its own standard input, and its
 * standard output is sent to standard error, the one stream the death tests match.
 */
#include "console/failure.h"
#include "console/key_decoder.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "std_streams.h"

#include <fcntl.h>

using Keyboard = StdStreams;

TEST_F(Keyboard, KeysTypedAheadComeOnePerPollInOrder) {
    type("ab\x1b[Ac\x1b[1;5D\r");
    EXPECT_EQ(pollKey(), "a");
    EXPECT_EQ(pollKey(), "b");
    EXPECT_EQ(pollKey(), extendedKey(scan::Up));
    EXPECT_EQ(pollKey(), "c");
    EXPECT_EQ(pollKey(), extendedKey(scan::Left));
    EXPECT_EQ(pollKey(), "\r");
    EXPECT_EQ(pollKey(), "");
}

// Both inputs are unfinished sequences, so readKey has to sit out the wait before it can answer.
TEST_F(Keyboard, ALoneEscapeIsEscapeOnceNothingFollows) {
    type("\x1b");
    EXPECT_EQ(readKey(), "\x1b");
    type("\x1b[");
    EXPECT_EQ(readKey(), extendedKey(0x1A)); // Alt+[, never Escape and "["
    EXPECT_EQ(pollKey(), "");
}

// The unfinished ESC [ is dropped too; otherwise the "q" would be decoded behind it.
TEST_F(Keyboard, DiscardTypeAheadDropsWhatWaits) {
    type("xyz\x1b[");
    EXPECT_EQ(pollKey(), "x");
    discardTypeAhead();
    EXPECT_EQ(pollKey(), "");
    type("q");
    EXPECT_EQ(pollKey(), "q");
}

// The loop has no exit of its own, so the child can end only through the failure report.
TEST(KeyboardEnd, EndOfInputWhileAKeyIsAwaitedIsAFailure) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            int empty = open("/dev/null", O_RDONLY);
            dup2(empty, STDIN_FILENO);
            for (;;)
                if (pollKey().empty()) waitForKeyboard();
        },
        ::testing::ExitedWithCode(kExitFailure),
        "\r\nInput past end of file in module KESTRA   at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
}

// Closing the write end puts the end of input right behind the two bytes. Status 99 means the pipe
// failed, 98 that a key was wrong or the third read returned.
TEST(KeyboardEnd, KeysBeforeTheEndAreStillTaken) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            int fds[2];
            if (pipe(fds) != 0 || write(fds[1], "k\x1b", 2) != 2) std::_Exit(99);
            close(fds[1]);
            dup2(fds[0], STDIN_FILENO);
            std::string first = readKey();
            std::string second = readKey();
            if (first == "k" && second == "\x1b") readKey(); // ends the run
            std::_Exit(98);
        },
        ::testing::ExitedWithCode(kExitFailure), "Input past end of file");
}

// The failure names the step that was waiting for the key, not the keyboard's own code.
TEST(KeyboardEnd, TheReportNamesTheStepThatWaited) {
    const Where menu{"main_menu.cpp", 27}, prompt{"prompts.cpp", 8};
    // At the menu's place readKey ends the child, so promptLine is reached just for the other one.
    for (const Where& where : {menu, prompt}) {
        std::string expected = "at address " + codeLocation(where) + "\r\n";
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                int empty = open("/dev/null", O_RDONLY);
                dup2(empty, STDIN_FILENO);
                if (where.line == menu.line) readKey(where);
                promptLine("Name", where);
                std::_Exit(98);
            },
            ::testing::ExitedWithCode(kExitFailure),
            "Input past end of file in module KESTRA   " + expected);
    }
}
