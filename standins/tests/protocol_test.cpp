#include "standins/line/cancel_bytes.h"
#include "standins/line/network_port.h"
#include "standins/receive/receive_area.h"
#include "standins/run/protocol_commands.h"
#include "standins/run/stall_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {
using Words = std::vector<std::string>;
}

// A file to send whose name looks like an option is still a file: every name comes after
// the options, in order, behind "--" (lrzsz) or as ./NAME (G-Kermit, which has no "--").
TEST(StandinProtocolCommands, NamesToSendAreNeverOptions) {
    Words files{"a", "-b", "c d"};
    for (auto [kind, program] :
         {std::pair{ToolKind::ZmodemSend, "sz"}, std::pair{ToolKind::YmodemSend, "sb"}}) {
        Words args = toolArguments(kind, program, files, "", "");
        ASSERT_GE(args.size(), files.size() + 2) << program;
        EXPECT_EQ(args[0], program);
        EXPECT_EQ(args[args.size() - files.size() - 1], "--") << program;
        EXPECT_EQ(Words(args.end() - static_cast<long>(files.size()), args.end()), files)
            << program;
    }
    Words gkermit = toolArguments(ToolKind::KermitSend, "gkermit", files, "", "");
    EXPECT_EQ(Words(gkermit.end() - 3, gkermit.end()), (Words{"a", "./-b", "c d"}));
}

// Over a TCP connection sz keeps its unacknowledged bytes within a window; on a serial
// line it streams as before.
TEST(StandinProtocolCommands, ZmodemSendsOverAConnectionHaveAWindow) {
    EXPECT_EQ(toolArguments(ToolKind::ZmodemSend, "sz", {"a"}, "", "", true),
              (Words{"sz", "-w", "8192", "-b", "--", "a"}));
    EXPECT_EQ(toolArguments(ToolKind::ZmodemSend, "sz", {"a"}, "", "", false),
              (Words{"sz", "-b", "--", "a"}));
    EXPECT_EQ(toolArguments(ToolKind::YmodemSend, "sb", {"a"}, "", "", true),
              (Words{"sb", "-k", "--", "a"}));
}

// Every receive by lrzsz keeps the names a sender gives inside the receive area (no
// directories), and only the resume asks for crash recovery.
TEST(StandinProtocolCommands, ReceivedNamesStayInsideTheArea) {
    for (auto [kind, program] :
         {std::pair{ToolKind::ZmodemReceive, "rz"}, std::pair{ToolKind::ZmodemResume, "rz"}}) {
        Words args = toolArguments(kind, program, {}, "", "");
        auto has = [&](const char* word) {
            return std::find(args.begin(), args.end(), word) != args.end();
        };
        EXPECT_TRUE(has("--junk-path")) << program;
        EXPECT_EQ(has("-r"), kind == ToolKind::ZmodemResume) << program;
    }
}

TEST(StandinProtocolCommands, KermitGetsNamesAsWordsNotAsCommands) {
    EXPECT_EQ(toolArguments(ToolKind::KermitSend, "kermit", {"a b", "c,d"}, "/dev/x", ""),
              (Words{"kermit", "/dev/fd/3", "-Y", "-H", "=", "/dev/x", "a b", "c,d"}));
    EXPECT_EQ(toolArguments(ToolKind::KermitReceive, "kermit", {}, "/dev/x", "A.ZIP"),
              (Words{"kermit", "/dev/fd/3", "-Y", "-H", "=", "/dev/x", "A.ZIP"}));
    std::string receive = kermitScript(ToolKind::KermitReceive, 2400);
    EXPECT_NE(receive.find("set receive pathnames off\n"), std::string::npos);
    EXPECT_NE(receive.find("set file names literal\n"), std::string::npos);
    EXPECT_NE(receive.find("set speed 2400\n"), std::string::npos);
    EXPECT_EQ(kermitScript(ToolKind::KermitSend, 0).find("set speed"), std::string::npos);
}

// C-Kermit's packets take about a second of the line and its window about four seconds, so
// that a slow line holds no packet in a buffer until its timer runs out.
TEST(StandinProtocolCommands, KermitPacketsFitTheSpeed) {
    struct Case {
        int speed, length, window;
    } const cases[] = {
        {300, 90, 1},     {2400, 240, 4},     {9600, 960, 4},     {38400, 3840, 4},
        {57600, 4000, 5}, {115200, 4000, 11}, {921600, 4000, 30},
    };
    for (const Case& c : cases) {
        KermitPackets packets = kermitPackets(c.speed);
        EXPECT_EQ(packets.length, c.length) << c.speed;
        EXPECT_EQ(packets.window, c.window) << c.speed;
    }
    for (ToolKind kind : {ToolKind::KermitSend, ToolKind::KermitReceive}) {
        std::string script = kermitScript(kind, 9600);
        EXPECT_NE(script.find("set send packet-length 960\nset receive packet-length 960\n"
                              "set window 4\n"),
                  std::string::npos);
        EXPECT_EQ(kermitScript(kind, 0).find("set window"), std::string::npos);
    }
}

TEST(StandinCancelBytes, ProtocolAborts) {
    EXPECT_EQ(zmodemCancel(), std::string(10, '\x18') + std::string(10, '\x08'));
    // SOH, length, sequence, type, data, type-1 check, CR.
    EXPECT_EQ(kermitErrorPacket("X"), "\x01$ EXD\r");
    std::string long_packet = kermitErrorPacket(std::string(200, 'a'));
    EXPECT_EQ(long_packet.size(), 1 + 1 + 1 + 1 + 90 + 1 + 1u);
    EXPECT_EQ(kermitErrorPacket("#\n").substr(4, 2), "  ");
}

TEST(StandinProgress, DeadLineStallsAndTransfersProgress) {
    ProgressWatch watch;
    ProgressSample s;
    s.haveIo = true;
    EXPECT_FALSE(sampleShowsProgress(watch, s, false)); // the first sample only sets the start
    // A receiver on a dead line: a 42-byte handshake now and then, nothing read.
    for (int second = 0; second < 60; ++second) {
        if (second % 10 == 0) s.writtenBytes += 42;
        EXPECT_FALSE(sampleShowsProgress(watch, s, false)) << second;
    }
    s.readBytes += 1;
    EXPECT_TRUE(sampleShowsProgress(watch, s, false));
    // A streaming sender reads nothing back but writes steadily (1200 bit/s).
    ProgressWatch sender;
    ProgressSample t;
    t.haveIo = true;
    sampleShowsProgress(sender, t, true);
    int seen = 0;
    for (int second = 0; second < 30; ++second) {
        t.writtenBytes += 120;
        seen += sampleShowsProgress(sender, t, true) ? 1 : 0;
    }
    EXPECT_GE(seen, 25);
    // A received file that grows counts, with or without the counters.
    ProgressWatch files;
    ProgressSample f;
    sampleShowsProgress(files, f, false);
    EXPECT_FALSE(sampleShowsProgress(files, f, false));
    f.filesSignature = 7;
    EXPECT_TRUE(sampleShowsProgress(files, f, false));
    // Without the counters a send can't be judged.
    EXPECT_TRUE(sampleShowsProgress(files, f, true));
}

TEST(StandinProgress, ReadsSetting) {
    EXPECT_EQ(stallSecondsSetting(nullptr), 60);
    EXPECT_EQ(stallSecondsSetting(""), 60);
    EXPECT_EQ(stallSecondsSetting("0"), 0);
    EXPECT_EQ(stallSecondsSetting("5"), 5);
    for (const char* bad : {"5s", "-1", " 5", "99999999999"})
        EXPECT_EQ(stallSecondsSetting(bad), -1);
}

TEST(StandinReceiveArea, CandidateNames) {
    EXPECT_EQ(candidateName("A.ZIP", 0), "A.ZIP");
    EXPECT_EQ(candidateName("A.ZIP", 1), "A.ZIP.0");
    EXPECT_EQ(candidateName("A.ZIP", 3), "A.ZIP.2");
}

TEST(StandinNetworkPort, NamesReadAsConnections) {
    struct Case {
        const char* name;
        bool sound;
        bool listen;
        bool telnet;
        const char* host;
        const char* port;
    } const cases[] = {
        {"tcp:localhost:2323", true, false, false, "localhost", "2323"},
        {"tcp-listen:2323", true, true, false, "127.0.0.1", "2323"},
        {"tcp-listen:0.0.0.0:23", true, true, false, "0.0.0.0", "23"},
        {"telnet:bbs.example:23", true, false, true, "bbs.example", "23"},
        {"telnet-listen:[::1]:2323", true, true, true, "::1", "2323"},
        {"tcp:[::1]:65535", true, false, false, "::1", "65535"},
        {"tcp:host", false, false, false, "", ""},
        {"tcp::23", false, false, false, "", ""},
        {"tcp:host:0", false, false, false, "", ""},
        {"tcp:host:65536", false, false, false, "", ""},
        {"tcp:host:2x", false, false, false, "", ""},
        {"tcp:::1:23", false, false, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isNetworkName(c.name));
        NetworkPort where;
        std::string problem;
        ASSERT_EQ(parseNetworkPort(c.name, where, problem), c.sound) << problem;
        if (!c.sound) {
            EXPECT_FALSE(problem.empty());
            continue;
        }
        EXPECT_EQ(where.listen, c.listen);
        EXPECT_EQ(where.telnet, c.telnet);
        EXPECT_EQ(where.host, c.host);
        EXPECT_EQ(where.port, c.port);
    }
    for (const char* device : {"/dev/ttyS0", "tcp", "./tcp:x:1", "TCP:host:23"})
        EXPECT_FALSE(isNetworkName(device)) << device;
    EXPECT_EQ(hostAndPort(NetworkPort{false, false, "::1", "23"}), "[::1]:23");
}
