/*
 * Maps a transfer kind to what is needed to run it: the program names to try, the argument list,
 * C-Kermit's script and the bytes that call the transfer off. The functions share no state and
 * start nothing themselves. toolArguments and kermitScript are two halves of one agreement: the
 * script picks the device and the names out of the words that toolArguments puts after "=", so a
 * change in their order has to be made in both.
 */
#include "standins/run/protocol_commands.h"

#include "standins/line/cancel_bytes.h"

#include <algorithm>

bool isSend(ToolKind kind) {
    return kind == ToolKind::ZmodemSend || kind == ToolKind::YmodemSend ||
           kind == ToolKind::KermitSend || kind == ToolKind::JmodemSend;
}

bool isOwnProtocol(ToolKind kind) {
    return kind == ToolKind::YmodemReceive || kind == ToolKind::YmodemGReceive ||
           kind == ToolKind::JmodemSend || kind == ToolKind::JmodemReceive;
}

bool usesKermit(ToolKind kind) {
    return kind == ToolKind::KermitSend || kind == ToolKind::KermitReceive;
}

// The list is empty for the same kinds that isOwnProtocol accepts, so the two must change
// together.
std::vector<std::string> toolNames(ToolKind kind) {
    switch (kind) {
    case ToolKind::ZmodemSend: return {"sz", "lsz"};
    case ToolKind::YmodemSend: return {"sb", "lsb"};
    case ToolKind::ZmodemReceive:
    case ToolKind::ZmodemResume: return {"rz", "lrz"};
    case ToolKind::YmodemReceive:
    case ToolKind::YmodemGReceive:
    case ToolKind::JmodemSend:
    case ToolKind::JmodemReceive: return {};
    case ToolKind::KermitSend:
    case ToolKind::KermitReceive: return {"kermit", "gkermit"};
    }
    return {};
}

const char* toolPackage(ToolKind kind) {
    return usesKermit(kind) ? "ckermit or gkermit" : "lrzsz";
}

// An exact match on the bare name, so the program has to be passed as toolNames spells it, without
// a directory.
bool isGkermit(const std::string& program) {
    return program == "gkermit";
}

std::vector<std::string> toolArguments(ToolKind kind, const std::string& program,
                                       const std::vector<std::string>& files,
                                       const std::string& device, const std::string& asName,
                                       bool network) {
    std::vector<std::string> args{program};
    if (usesKermit(kind) && isGkermit(program)) {
        // Binary, quiet. Sent names keep their letter case (-P); received names go through
        // G-Kermit's conversion, which drops any directory a sender puts in them.
        if (kind == ToolKind::KermitReceive) {
            args.insert(args.end(), {"-i", "-q", "-r"});
            if (!asName.empty()) args.insert(args.end(), {"-a", asName});
            return args;
        }
        args.insert(args.end(), {"-i", "-q", "-P", "-s"});
        // G-Kermit has no "--": a name that looks like an option is given as ./NAME.
        for (const std::string& file : files)
            args.push_back(file.empty() || file[0] != '-' ? file : "./" + file);
        return args;
    }
    // Sends that run a program break out to have their files added at the end; the other kinds
    // return early, as no file list belongs on their command line.
    switch (kind) {
    case ToolKind::ZmodemSend:
        if (network) args.insert(args.end(), {"-w", std::to_string(kZmodemNetworkWindow)});
        // Whatever follows "--" is a file even if it starts with a dash, so options such as -w
        // must come before it.
        args.insert(args.end(), {"-b", "--"});
        break;
    case ToolKind::YmodemSend: args.insert(args.end(), {"-k", "--"}); break;
    case ToolKind::ZmodemReceive:
        args.insert(args.end(), {"-b", "-U", "--junk-path", "-E"});
        return args;
    case ToolKind::ZmodemResume:
        args.insert(args.end(), {"-b", "-U", "--junk-path", "-r"});
        return args;
    case ToolKind::YmodemReceive:
    case ToolKind::YmodemGReceive:
    case ToolKind::JmodemSend:
    case ToolKind::JmodemReceive: return args;
    case ToolKind::KermitSend:
    case ToolKind::KermitReceive:
        // After "=" the device is word 1, and the files or the receive name start at word 2, as
        // kermitScript expects.
        args.insert(args.end(),
                    {"/dev/fd/" + std::to_string(kKermitScriptFd), "-Y", "-H", "=", device});
        if (kind == ToolKind::KermitReceive) {
            if (!asName.empty()) args.push_back(asName);
            return args;
        }
        break;
    }
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

// Counting ten bits to a byte, 9600 bps gives 960 bytes and 4 slots. At 300 bps the length is
// raised to 90 and the window comes to 1; at 115200 bps the length is held to 4000, and 46080 /
// 4000 gives 11 slots. The window is worked out from the clamped length, so the length has to be
// settled first, and its lower bound of 90 keeps the division from zero.
KermitPackets kermitPackets(int speed) {
    int bytesPerSecond = speed / 10;
    KermitPackets packets;
    packets.length = std::clamp(bytesPerSecond, 90, 4000);
    packets.window = std::clamp(4 * bytesPerSecond / packets.length, 1, 30);
    return packets;
}

std::string kermitScript(ToolKind kind, int speed, bool display) {
    // The line is opened before the speed is set, because the speed applies to the line that is
    // open.
    std::string script = "set modem type none\n"
                         "set carrier-watch off\n"
                         "set line \\&_[1]\n"
                         "if fail exit 1\n";
    if (speed != 0) {
        script += "set speed " + std::to_string(speed) + "\nif fail exit 1\n";
        // Packets of about a second of the line and about four seconds of it unanswered at
        // most, both ways (the receiver's settings bind the sender): C-Kermit's 4,000-byte
        // packets and 30 window slots keep two minutes of data waiting at 9,600 bps, and its
        // timers run out on packets still in the buffers, which are then sent again.
        KermitPackets packets = kermitPackets(speed);
        std::string length = std::to_string(packets.length);
        script += "set send packet-length " + length + "\nset receive packet-length " + length +
                  "\nset window " + std::to_string(packets.window) + "\n";
    }
    script += "set flow keep\n"
              "set parity none\n"
              "set file type binary\n"
              "set file names literal\n"
              "set transfer display " +
              std::string(display ? "crt" : "none") + "\n";
    if (kind == ToolKind::KermitSend) {
        // The braces keep a name with spaces in one piece.
        script += "set prefixing minimal\n"
                  "set send pathnames off\n"
                  "for \\%i 2 \\fdim(&_) 1 { add send-list {\\&_[\\%i]} binary }\n"
                  "send\n";
    } else {
        // Incoming names lose their directories, so nothing lands outside the receive area.
        script += "set receive pathnames off\n"
                  "set file collision rename\n"
                  "set file incomplete keep\n"
                  "if > \\fdim(&_) 1 receive {\\&_[2]}\n"
                  "else receive\n";
    }
    // The exit status tells the outcome: 1 when the transfer or an earlier checked step failed,
    // else 0.
    script += "if fail exit 1\n"
              "exit 0\n";
    return script;
}

// Kermit expects an error packet; the ZMODEM cancel serves the other kinds, YMODEM and JModem
// included.
std::string cancelBytes(ToolKind kind) {
    if (usesKermit(kind)) return kermitErrorPacket("Transfer cancelled: no progress");
    return zmodemCancel();
}

const char* protocolName(ToolKind kind) {
    switch (kind) {
    case ToolKind::ZmodemSend:
    case ToolKind::ZmodemReceive:
    case ToolKind::ZmodemResume: return "ZMODEM";
    case ToolKind::YmodemSend:
    case ToolKind::YmodemReceive: return "YMODEM";
    case ToolKind::YmodemGReceive: return "YMODEM-G";
    case ToolKind::JmodemSend:
    case ToolKind::JmodemReceive: return "JModem";
    case ToolKind::KermitSend:
    case ToolKind::KermitReceive: return "Kermit";
    }
    return "";
}
