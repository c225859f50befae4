#pragma once
// What each transfer runs: the free protocol program, the Debian package that provides it,
// its arguments, and how it is called off.
#include <string>
#include <vector>

enum class ToolKind {
    ZmodemSend,     // sz -b
    YmodemSend,     // sb -k
    ZmodemReceive,  // rz -b -U --junk-path -E
    ZmodemResume,   // rz -b -U --junk-path -r
    YmodemReceive,  // the stand-in's own receiver (ymodem_receiver.h): rb waits seconds a file
    YmodemGReceive, // the stand-in's own receiver (ymodem_g.h): lrzsz has none
    KermitSend,
    KermitReceive,
    JmodemSend, // the stand-in's own (jmodem_line.h): no free program speaks JModem
    JmodemReceive,
};

bool isSend(ToolKind kind);
bool usesKermit(ToolKind kind);
// Carried out by the stand-in itself rather than by a program (YMODEM and YMODEM-G
// receives, JModem).
bool isOwnProtocol(ToolKind kind);

// The names to look for on PATH, in order ("sz", then lrzsz's other name "lsz"; C-Kermit,
// then G-Kermit).
std::vector<std::string> toolNames(ToolKind kind);
// The Debian package (or packages) that provide them.
const char* toolPackage(ToolKind kind);

// G-Kermit speaks on its standard input and output, as lrzsz does, and reads no commands.
bool isGkermit(const std::string& program);

// The program's arguments, its own name first. lrzsz gets the line as standard input and
// output; C-Kermit opens the device itself and reads kermitScript from /dev/fd/3, with the
// device, the files to send or the name to receive as (the words after "=").
// network: the line is a TCP connection, whose buffers (ours, the far end's socket, a
// serial server's) can hold a minute of a slow line; sz then keeps at most
// kZmodemNetworkWindow bytes unacknowledged, so that its wait for the answer to its end of
// file does not run out while its last bytes are still on their way.
std::vector<std::string> toolArguments(ToolKind kind, const std::string& program,
                                       const std::vector<std::string>& files,
                                       const std::string& device, const std::string& asName,
                                       bool network = false);
// Under 35 s of a 2,400 bps line (sz waits 60 s), and no limit on a serial line's speed
// while a round trip takes under half a second.
constexpr int kZmodemNetworkWindow = 8192;

// C-Kermit's packet length and window slots for a line of speed bps: a packet about a second
// of the line (90 to 4,000 bytes), the slots about four seconds of it (1 to 30).
struct KermitPackets {
    int length = 0;
    int window = 0;
};
KermitPackets kermitPackets(int speed);

// The C-Kermit commands for a transfer; speed 0 keeps the line's speed. Without display,
// C-Kermit shows nothing of the transfer (the terminal is the line).
std::string kermitScript(ToolKind kind, int speed, bool display = true);

// The descriptor number at which C-Kermit finds its commands.
constexpr int kKermitScriptFd = 3;

std::string cancelBytes(ToolKind kind);

// "ZMODEM", "YMODEM", "YMODEM-G", "Kermit".
const char* protocolName(ToolKind kind);
