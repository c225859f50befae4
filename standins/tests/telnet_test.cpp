// The telnet layer fed bytes as the far end sends them: what reaches the program, and what
// goes back on the connection, in binary mode and with a far end that refuses it.
#include "standins/line/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kIac = "\xff";
const std::string kWill = "\xff\xfb", kWont = "\xff\xfc", kDo = "\xff\xfd", kDont = "\xff\xfe";
const std::string kBinary(1, '\0');

struct Step {
    std::string fromFar; // bytes from the connection
    std::string toFar;   // then data of ours to send
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string data; // what the program gets, all steps together
    std::string sent; // what goes on the connection after the opening requests: answers
                      // (none to the answers to those requests) and data
};

std::string run(const Case& c, std::string& sent) {
    std::string out, data;
    Telnet* t = startTelnet(out);
    EXPECT_NE(t, nullptr);
    out.clear();
    for (const Step& s : c.steps) {
        telnetReceived(t, reinterpret_cast<const unsigned char*>(s.fromFar.data()),
                       s.fromFar.size(), data, out);
        telnetSend(t, reinterpret_cast<const unsigned char*>(s.toFar.data()), s.toFar.size(), out);
    }
    endTelnet(t);
    sent = out;
    return data;
}

TEST(Telnet, DataBothWays) {
    const std::string agreed = kDo + kBinary + kWill + kBinary;
    const std::string refused = kDont + kBinary + kWont + kBinary;
    const Case cases[] = {
        {"binary: CR NUL, CR LF and 0xFF are data",
         {{agreed + "a\r" + std::string(1, '\0') + "b\r\n" + kIac + kIac + "c",
           std::string("\r\0\r\n\xff", 5)}},
         std::string("a\r\0b\r\n\xff"
                     "c",
                     8),
         std::string("\r\0\r\n\xff\xff", 6)},
        {"no answer (yet): binary, as the far end that never answers takes it",
         {{"x\r" + std::string(1, '\0'), "\r"}},
         std::string("x\r\0", 3),
         "\r"},
        {"a far end that takes our WILL silently and answers our DO",
         {{kWill + kBinary + "x\r" + std::string(1, '\0') + kIac + kIac, "\r\xff"}},
         std::string("x\r\0\xff", 4),
         "\r\xff\xff"},
        {"options not taken are refused, repeats and answers are not answered",
         {{kWill + "\x18" + kDo + "\x01" + kDo + kBinary + kDo + kBinary + kWill + "\x03" + kWont +
               "\x18" + kDont + "\x01",
           "a"}},
         "",
         kDont + "\x18" + kWont + "\x01" + "a"},
        {"agreed, then taken back: acknowledged, and CR NUL from there on",
         {{agreed + "a\r" + std::string(1, '\0'), "\r"},
          {kDont + kBinary + kWont + kBinary + "b\r" + std::string(1, '\0'), "\r"}},
         std::string("a\r\0b\r", 5),
         std::string("\r", 1) + kWont + kBinary + kDont + kBinary + std::string("\r\0", 2)},
        {"binary refused both ways: CR goes as CR NUL, CR NUL comes as CR",
         {{refused + "a\r" + std::string(1, '\0') + "b\r\nc\rd", "\r\r\n\xff"
                                                                 "e\r"}},
         "a\rb\r\nc\rd",
         std::string("\r\0\r\0\n\xff\xff"
                     "e\r\0",
                     10)},
        {"a CR at the end of one read, its NUL at the start of the next",
         {{refused + "a\r", ""}, {std::string(1, '\0') + "b", ""}},
         "a\rb",
         ""},
        {"commands between a CR and its NUL",
         {{refused + "a\r" + kIac + "\xf1" + std::string(1, '\0') + "b", ""}},
         "a\rb",
         ""},
        {"a NUL not after a CR is data",
         {{refused + std::string("\0a\0", 3), ""}},
         std::string("\0a\0", 3),
         ""},
        {"only its own sending refused: ours stays binary",
         {{kDo + kBinary + kWont + kBinary + "a\r" + std::string(1, '\0'), "\r"}},
         "a\r",
         "\r"},
        {"only ours refused: its data stays as sent",
         {{kDont + kBinary + kWill + kBinary + "a\r" + std::string(1, '\0'), "\r"}},
         std::string("a\r\0", 3),
         std::string("\r\0", 2)},
        {"refused, then agreed again",
         {{refused + "a\r" + std::string(1, '\0'), "\r"},
          {kDo + kBinary + kWill + kBinary + "b\r" + std::string(1, '\0'), "\r"}},
         std::string("a\rb\r\0", 5),
         std::string("\r\0", 2) + kWill + kBinary + kDo + kBinary + "\r"},
    };
    for (const Case& c : cases) {
        std::string sent;
        std::string data = run(c, sent);
        EXPECT_EQ(data, c.data) << c.name;
        EXPECT_EQ(sent, c.sent) << c.name;
    }
}

TEST(Telnet, OpensWithItsRequests) {
    std::string out;
    Telnet* t = startTelnet(out);
    EXPECT_EQ(out, kWill + kBinary + kDo + kBinary + kWill + "\x03" + kDo + "\x03");
    endTelnet(t);
}

// libtelnet inflates what follows a compression start; this end never agreed to one, so a
// far end that sends it has broken the protocol and nothing after it is data.
TEST(Telnet, CompressionNeverAgreedEndsTheStream) {
    std::string out, data;
    Telnet* t = startTelnet(out);
    const std::string bytes = "before" + kIac + "\xfa\x56" + kIac + "\xf0" + "after";
    EXPECT_FALSE(telnetReceived(t, reinterpret_cast<const unsigned char*>(bytes.data()),
                                bytes.size(), data, out));
    EXPECT_EQ(data, "before");
    EXPECT_FALSE(telnetReceived(t, reinterpret_cast<const unsigned char*>("more"), 4, data, out));
    EXPECT_EQ(data, "before");
    endTelnet(t);
}

} // namespace
