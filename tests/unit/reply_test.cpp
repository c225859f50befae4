/*
 * Feeds whole lines to parseReply and checks which are accepted and what reply remains: outer
 * blanks go, quotes protect blanks and commas, and a bare comma or text behind a closing quote
 * causes refusal.
 */
#include "console/reply.h"

#include <gtest/gtest.h>

TEST(ParseReply, TakesTheReplyFromTheLine) {
    struct Case {
        const char* line;
        bool accepted;
        const char* reply;
    } cases[] = {
        {"C:\\DOWN\\", true, "C:\\DOWN\\"},
        {"   C:\\DOWN\\   ", true, "C:\\DOWN\\"},
        {"\t\n C:\\DOWN", true, "C:\\DOWN"},
        {"\"  C:\\MY DIR  \"", true, "  C:\\MY DIR  "},
        {"a b c", true, "a b c"},
        {"a,b", false, ""},
        {"a,", false, ""},
        {",", false, ""},
        {"  ,b", false, ""},
        {"\"a,b\"", true, "a,b"},
        {"\"a\" b", false, ""},
        {"\"a\",b", false, ""},
        {"\"a\" \t\n", true, "a"},
        {"  \"open, to the end ", true, "open, to the end "},
        {"\"", true, ""},
        {"\"\"", true, ""},
        {"", true, ""},
        {"     ", true, ""},
        {"\t", true, ""},
        {"x\t", true, "x\t"}, // only code 32 is trimmed at the end
        {"x \t ", true, "x \t"},
        {"a\"b\"", true, "a\"b\""}, // a quote inside an unquoted reply is a character
    };
    for (const auto& c : cases) {
        Reply r = parseReply(c.line);
        EXPECT_EQ(r.accepted, c.accepted) << '[' << c.line << ']';
        // The text is compared only for accepted lines, so the empty strings in the refused rows
        // say nothing about it.
        if (c.accepted) {
            EXPECT_EQ(r.text, c.reply) << '[' << c.line << ']';
        }
    }
}
