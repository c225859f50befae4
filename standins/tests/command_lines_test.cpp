#include "standins/args/dsz_args.h"
#include "standins/args/jmodem_args.h"
#include "standins/args/port_number.h"
#include "standins/args/superk_args.h"
#include "standins/args/unavailable_args.h"
#include "standins/line/port_device.h"

#include <gtest/gtest.h>

namespace {
using Words = std::vector<std::string>;
}

// The last two rows fix the looser rules: command words are read in either case, "02" is port 2,
// and a line without "port" means port 1. An "-r" or "-g" changes the action and is not taken for
// the directory.
TEST(StandinDszLine, ReadsTheLinesKestraBuilds) {
    struct Case {
        Words words;
        DszAction action;
        int port;
        Words files;
        std::string directory;
    } cases[] = {
        {{"port", "2", "sz", "A.ZIP", "B.ZIP"}, DszAction::SendZmodem, 2, {"A.ZIP", "B.ZIP"}, ""},
        {{"port", "2", "sb", "A.ZIP"}, DszAction::SendYmodem, 2, {"A.ZIP"}, ""},
        {{"port", "2", "rz", "/in"}, DszAction::ReceiveZmodem, 2, {}, "/in"},
        {{"port", "2", "rz"}, DszAction::ReceiveZmodem, 2, {}, ""},
        {{"port", "3", "rz", "-r", "/in"}, DszAction::ResumeZmodem, 3, {}, "/in"},
        {{"port", "3", "rz", "-r"}, DszAction::ResumeZmodem, 3, {}, ""},
        {{"port", "1", "rb", "-g", "/in"}, DszAction::ReceiveYmodemG, 1, {}, "/in"},
        {{"port", "1", "rb", "-g"}, DszAction::ReceiveYmodemG, 1, {}, ""},
        {{"port", "1", "rb", "/in"}, DszAction::ReceiveYmodem, 1, {}, "/in"},
        {{"PORT", "02", "SZ", "x"}, DszAction::SendZmodem, 2, {"x"}, ""},
        {{"sz", "x"}, DszAction::SendZmodem, 1, {"x"}, ""},
    };
    for (const Case& c : cases) {
        DszRequest r = parseDszLine(c.words);
        EXPECT_EQ(r.error, "") << c.words[2];
        EXPECT_EQ(r.action, c.action) << c.words[2];
        EXPECT_EQ(r.port, c.port);
        // The words after a send command are kept in their order; for a receive this list stays
        // empty and the one word goes to directory.
        EXPECT_EQ(r.files, c.files);
        EXPECT_EQ(r.directory, c.directory);
    }
}

// The word after "port" is taken as the number whatever it is, so "port sz A.ZIP" complains about
// "sz" and not about a missing command. Among receives, the second directory is the one named in
// the error.
TEST(StandinDszLine, RefusesWhatItCannotCarryOut) {
    struct Case {
        Words words;
        const char* error;
    } cases[] = {
        {{"port", "2", "sz"}, "no files to send"},
        {{"port", "sz", "A.ZIP"}, "\"sz\" is not a port number"},
        {{"port", "0", "sz", "A"}, "\"0\" is not a port number"},
        {{"port"}, "\"port\" needs a port number"},
        {{"port", "2"}, "no command after the port (sz, sb, rz, rb)"},
        {{"port", "2", "rz", "/a", "/b"}, "a receive takes one directory, not \"/b\""},
        {{"port", "2", "rz", "-r", "/a", "/b"}, "a receive takes one directory, not \"/b\""},
        {{"port", "2", "sx", "A"},
         "\"sx\" is not a command of this DSZ (sz, sb, rz, rz -r, rb -g)"},
    };
    for (const Case& c : cases) {
        DszRequest r = parseDszLine(c.words);
        EXPECT_EQ(r.error, c.error);
        // A refused line leaves no action, even where the command itself was known, as in "port 2
        // sz" without files.
        EXPECT_EQ(r.action, DszAction::None);
    }
    // No words at all ask for the usage and are not an error.
    EXPECT_TRUE(parseDszLine({}).usage);
}

TEST(StandinSuperkLine, ReadsSendsAndReceives) {
    SuperkRequest send = parseSuperkLine({"p2", "s2400", "m", "ss", "f", "/out/A.ZIP"});
    EXPECT_EQ(send.error, "");
    EXPECT_TRUE(send.send);
    EXPECT_EQ(send.port, 2);
    EXPECT_EQ(send.speed, 2400);
    EXPECT_EQ(send.names, Words{"/out/A.ZIP"});

    SuperkRequest batch = parseSuperkLine({"p1", "s9600", "m", "smb", "f", "a", "b"});
    EXPECT_TRUE(batch.send);
    // The inner parentheses are needed: the preprocessor would take the comma between the braces
    // as one between macro arguments.
    EXPECT_EQ(batch.names, (Words{"a", "b"}));

    // Only the direction is taken from these modes, so all five give the same request.
    for (const char* mode : {"rs", "rm", "rsb", "rjb", "rmb"}) {
        SuperkRequest r = parseSuperkLine({"p3", "s1200", "m", mode, "f", "/in/"});
        EXPECT_EQ(r.error, "") << mode;
        EXPECT_FALSE(r.send) << mode;
        EXPECT_EQ(r.names, Words{"/in/"});
    }
    // A receive may end at "f" with no name, while a send that does so is refused in the next
    // test.
    SuperkRequest empty = parseSuperkLine({"p3", "s1200", "m", "rsb", "f"});
    EXPECT_EQ(empty.error, "");
    EXPECT_TRUE(empty.names.empty());
}

// Each row breaks one rule. Without "m", the mode word "ss" is read as a speed because it begins
// with s, so the error is about the speed.
TEST(StandinSuperkLine, RefusesBrokenLines) {
    struct Case {
        Words words;
        const char* error;
    } cases[] = {
        {{"p", "s2400", "m", "ss", "f", "A"}, "no port number after \"p\""},
        {{"px", "s2400", "m", "ss", "f", "A"}, "\"px\" does not name a port"},
        {{"p2", "s2500", "m", "ss", "f", "A"}, "\"s2500\" is not a line speed this SuperK knows"},
        {{"p2", "s2400", "m", "ss", "f"}, "no files to send"},
        {{"p2", "s2400", "m", "xs", "f", "A"},
         "mode \"xs\" neither sends (s...) nor receives (r...)"},
        {{"p2", "s2400", "ss", "f", "A"}, "\"ss\" is not a line speed this SuperK knows"},
        {{"s2400", "m", "ss", "f", "A"}, "no port (pN) on the command line"},
        {{"p2", "s2400", "f", "A"}, "no mode (m MODE) on the command line"},
        {{"p2", "s2400", "m", "ss"}, "no \"f\" before the file names"},
        {{"p2", "s2400", "m", "rs", "f", "a", "b"},
         "a receive takes one directory or file name, not \"b\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseSuperkLine(c.words).error, c.error);
}

// The function pointer lets one table drive three parsers. A port switch is told from the others
// by what follows it: in "r /2 /r /s /in" only "/2" gives a port. Where the port is missing or the
// line is refused, the port is 0.
TEST(StandinUnavailableLines, FindThePort) {
    struct Case {
        Request (*parse)(const Words&);
        Words words;
        int port;
        const char* error;
    } cases[] = {
        {parseLynxLine, {"r", "/2", "/s", "/in"}, 2, ""},
        {parseLynxLine, {"s", "/2", "/s", "a", "b"}, 2, ""},
        {parseLynxLine, {"r", "/2", "/r", "/s", "/in"}, 2, ""},
        {parseLynxLine, {"r", "/", "/s", "/in"}, 0, "no port number after \"/\""},
        {parseLynxLine, {"x", "/2"}, 0, "\"x\" is neither r (receive) nor s (send)"},
        {parseBimodemLine, {"/b2400", "/l2", "/d/in"}, 2, ""},
        {parseBimodemLine, {"/b9600", "/l4", "/ua", "b"}, 4, ""},
        {parseBimodemLine, {"/b9600", "/l", "/ua"}, 0, "no port number after \"/l\""},
        {parseBimodemLine, {"/b9600", "/ua"}, 0, "no port (/lN) on the command line"},
        {parseCmodemLine, {"/port=2", "/rx", "/in"}, 2, ""},
        {parseCmodemLine, {"/port=", "/tx", "a"}, 0, "no port number after \"/port=\""},
    };
    for (const Case& c : cases) {
        Request r = c.parse(c.words);
        EXPECT_EQ(r.error, c.error) << c.words[0];
        EXPECT_EQ(r.port, c.port) << c.words[0];
    }
    // As for DSZ, a line without words asks for the usage.
    EXPECT_TRUE(parseLynxLine({}).usage);
}

// The port's digits stand directly behind the letter and end at the first character that is not a
// digit: "R12/in/A.ZIP" is port 12 and "/in/A.ZIP". Words that follow are joined with one space,
// so "r1in/my" and "file.txt" name "in/my file.txt", but "S1" and "A.ZIP" give no leading space.
TEST(StandinJmodemLines, PortDirectionAndName) {
    struct Case {
        Words words;
        int port;
        bool send;
        const char* name;
        const char* error;
    } const cases[] = {
        {{"s2C:\\OUT\\A.ZIP"}, 2, true, "C:\\OUT\\A.ZIP", ""},
        {{"R12/in/A.ZIP"}, 12, false, "/in/A.ZIP", ""},
        {{"r1in/my", "file.txt"}, 1, false, "in/my file.txt", ""},
        {{"S1", "A.ZIP"}, 1, true, "A.ZIP", ""},
        {{"r2"}, 0, false, "", "no file name after the port (the name to receive as)"},
        {{"sA.ZIP"}, 0, false, "", "no port number after \"s\""},
        {{"s0A.ZIP"}, 0, false, "", "\"0\" is not a port number"},
        {{"x2A"}, 0, false, "", "\"x2A\" starts with neither s (send) nor r (receive)"},
    };
    for (const Case& c : cases) {
        JmodemRequest r = parseJmodemLine(c.words);
        EXPECT_EQ(r.error, c.error) << c.words[0];
        // Zero for each refused line, even "r2", whose digits were good.
        EXPECT_EQ(r.port, c.port) << c.words[0];
        // The send and name columns of the refused rows are fillers and are not compared.
        if (r.error.empty()) {
            EXPECT_EQ(r.send, c.send) << c.words[0];
            EXPECT_EQ(r.name, c.name) << c.words[0];
        }
    }
    EXPECT_TRUE(parseJmodemLine({}).usage);
}

// A device given by the setting wins; an empty or null one falls back to the numbered serial
// device, which counts from zero, so port 2 is /dev/ttyS1.
TEST(StandinPortNumber, NamesTheDevice) {
    EXPECT_EQ(portDevicePath(2, "/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(portDevicePath(2, ""), "/dev/ttyS1");
    EXPECT_EQ(portDevicePath(1, nullptr), "/dev/ttyS0");
    EXPECT_EQ(portVariable(2), "KESTRA_COM2");
    EXPECT_EQ(parsePortNumber("02"), 2);
    // Zero is the answer for a bad number, so port 0 cannot exist. The whole word must be digits,
    // and 1000 is already too large.
    for (const char* bad : {"", "0", "2a", "-1", "1000"})
        EXPECT_EQ(parsePortNumber(bad), 0) << bad;
}
