#pragma once
// What the run of one transfer leaves for its summary and log, noted as it goes.
#include "standins/receive/receive_area.h"
#include "standins/standin.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <time.h>
#include <vector>

struct TransferRun {
    bool refused = true;             // ended before the protocol program ran
    std::string reason;              // why, for a refusal
    std::vector<std::string> files;  // a send: the files, wildcards expanded
    std::vector<std::int64_t> sizes; // and their sizes as checked, -1: not known
    std::string device;
    int speed = 0; // the line's speed, 0: not known
    bool lineIsTerminal = false;
    int status = 1;
    bool stalled = false;
    std::vector<SettledFile> arrived;   // a receive: what became of each file
    std::vector<SettledFile> recovered; // what an interrupted receive here left, settled now
};

// The checks, the line and the protocol program, noting in run what happened.
int carryOutTransfer(const TransferJob& job, TransferRun& run);

// A resume that did not give the user the file (dropped, or nothing added): its name.
std::string resumeNotDone(const TransferRun& run);

// True when the device (open as fd, or -1: named by its path) is the terminal the stand-in
// runs in.
bool isOwnTerminal(int fd, const std::string& device);

// "ZMODEM", "YMODEM", "Kermit".
const char* protocolName(ToolKind kind);
