#pragma once
// One transfer as asked for, what its run leaves for the summary and log, noted as it
// goes, and the report made of it.
#include "standins/receive/receive_area.h"
#include "standins/report/transfer_report.h"
#include "standins/run/protocol_commands.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <time.h>
#include <vector>

struct TransferJob {
    ToolKind kind = ToolKind::ZmodemSend;
    int port = 0;
    int speed = 0;                  // 0: the line keeps its speed
    std::vector<std::string> names; // a send: the names as typed
    std::string receiveDir;         // a receive: empty for the current directory
    std::string asName;             // a Kermit receive of one named file
};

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
    std::int64_t heard = -1; // bytes the line brought while the program ran; -1: not counted
    double waited = 0;       // seconds the program ran
    std::vector<SettledFile> arrived;   // a receive: what became of each file
    std::vector<SettledFile> recovered; // what an interrupted receive here left, settled now
};

// A resume that did not give the user the file (dropped, or nothing added): its name.
std::string resumeNotDone(const TransferRun& run);

// The report of the run: the outcome, and file by file what became of each; status is the
// run's exit status. The time it took is the caller's to fill in.
TransferReport transferReport(const TransferJob& job, const TransferRun& run, int status);
