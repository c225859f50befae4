#pragma once
// Runs a protocol program over the line and watches it: a transfer that makes no progress
// for the watchdog's limit is called off and the program ended.
#include "standins/line/line.h"
#include "standins/receive/receive_area.h"
#include "standins/run/protocol_commands.h"
#include "standins/run/relay.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProtocolRun {
    ToolKind kind = ToolKind::ZmodemSend;
    std::string path;              // the program file
    std::vector<std::string> args; // its arguments, its own name first
    std::string workDir;           // where it runs; empty: the current directory
    int speed = 0;                 // for C-Kermit; 0 keeps the line's speed
    const ReceiveArea* area = nullptr;
    int stallSeconds = 60;       // 0: no watchdog
    bool quiet = false;          // standard error is the line too: the program's goes nowhere
    bool ownProgress = false;    // the program shows none: the stand-in shows its own
    std::int64_t sendBytes = -1; // a send: the size of the files, for the time left
    // Set for a protocol the stand-in carries out itself: the child runs it on its end of
    // the relay (a plain descriptor) instead of starting path, and ends with its result.
    int (*inProcess)(int lineFd) = nullptr;
    // A resume: the stand-in copies each file the sender names into the area before the
    // program sees the name (resume_tap.h).
    ReceiveArea* resumeArea = nullptr;
};

struct RunOutcome {
    int status = 1; // the program's exit status, 128 + signal when a signal ended it
    bool stalled = false;
    std::int64_t fromLine = -1; // bytes the line brought; -1: not counted
};

// From here on SIGTERM, SIGHUP, SIGINT and SIGQUIT only note that the stand-in is to end, so
// that it can still put the line and the received files in order. While the program runs,
// runProtocol passes SIGTERM and SIGHUP on to it and leaves Ctrl+C to the terminal, which
// sends it to the program itself.
void catchEndSignals();
bool endRequested();

// Starts the program with the relay's end as standard input and output (lrzsz, G-Kermit) or
// with the terminal's (C-Kermit, which opens the relay's pty itself and reads its commands
// from descriptor 3), the stand-in's standard error in both cases, relays between it and the
// line and waits for it; what it wrote is on the line before this returns, and the relay
// is closed.
RunOutcome runProtocol(const ProtocolRun& run, SerialLine& line, Relay& relay);
