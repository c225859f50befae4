// Replies typed in UTF-8: kept as typed, shown and edited one character at a time, and
// handed to the command line byte for byte.
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

TermOptions singleMenu(const Scratch& dir) {
    writeParamDat(dir, ParamDat{});
    writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
    writeScreenRows(dir.file("single.bsv"), 160 * 2, {"SINGLE-SCREEN"}, 0x1E);
    return kestraOptions(dir);
}

// Up to the JModem send's "Filename?" prompt; its command line is
// "jmodem s2C:\OUTBOX\" and the reply.
void toFilenamePrompt(Term& t) {
    ASSERT_TRUE(t.waitForText("MAIN-SCREEN")) << t.describe();
    t.sendKeys("S");
    ASSERT_TRUE(t.waitForText("SINGLE-SCREEN")) << t.describe();
    t.sendKeys("b");
    ASSERT_TRUE(t.waitForText("Filename? ")) << t.describe();
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

TEST(Replies, Utf8ReachesTheCommandLineUnchanged) {
    Scratch dir;
    Term t(singleMenu(dir));
    toFilenamePrompt(t);
    // ü-ñ.bin, typed with a wrong character first: Backspace takes the € whole.
    t.sendKeys("\xc3\xbc-\xc3\xb1\xe2\x82\xac");
    ASSERT_TRUE(t.waitForText("Filename? \xc3\xbc-\xc3\xb1\xe2\x82\xac")) << t.describe();
    EXPECT_EQ(t.cursor().column, 14) << t.describe(); // one cell a character
    t.sendKeys("\x7f.bin\r");
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 0);
    EXPECT_EQ(recordedCommands(dir),
              (std::vector<std::string>{"jmodem s2C:\\OUTBOX\\\xc3\xbc-\xc3\xb1.bin", "cls"}));
}

// 255 characters however many bytes each takes; the command line's 124 are bytes.
TEST(Replies, LimitsCountCharactersInTheReplyAndBytesInTheCommand) {
    {
        Scratch dir;
        Term t(singleMenu(dir));
        toFilenamePrompt(t);
        // 52 two-byte characters after the 19 bytes of the command: 123 bytes.
        t.sendKeys(repeat("\xc3\xa9", 52) + "\r");
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 0) << t.describe();
        EXPECT_EQ(
            recordedCommands(dir),
            (std::vector<std::string>{"jmodem s2C:\\OUTBOX\\" + repeat("\xc3\xa9", 52), "cls"}));
    }
    {
        Scratch dir;
        Term t(singleMenu(dir));
        toFilenamePrompt(t);
        // 60 characters, 120 bytes: a command of 139 bytes is refused.
        t.sendKeys(repeat("\xc3\xa9", 60) + "\r");
        ASSERT_TRUE(t.waitForText("Illegal function call")) << t.describe();
        // Keys typed before the request for one are dropped: the key waits for it.
        ASSERT_TRUE(t.waitForText("Hit any key")) << t.describe();
        t.sendKeys("x");
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 1);
        EXPECT_TRUE(recordedCommands(dir).empty());
    }
    {
        Scratch dir;
        Term t(singleMenu(dir));
        toFilenamePrompt(t);
        t.sendKeys(repeat("\xe2\x82\xac", 255));
        auto shown = [&t] {
            std::string text = t.text();
            std::size_t count = 0;
            for (std::size_t at = text.find("\xe2\x82\xac"); at != std::string::npos;
                 at = text.find("\xe2\x82\xac", at + 1))
                ++count;
            return count;
        };
        ASSERT_TRUE(t.waitUntil([&] { return shown() == 255; })) << t.describe();
        t.sendKeys("\xe2\x82\xac");
        ASSERT_TRUE(t.waitForEvents(1)) << t.describe(); // the bell of the 256th
        EXPECT_EQ(t.events(), (std::vector<Event>{Bell}));
    }
}
