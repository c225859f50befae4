#pragma once
// The run of one transfer, common to the stand-ins: the checks, the line, the protocol
// program under the watchdog, and the received files put in place.
#include "standins/run/protocol_commands.h"

#include <string>
#include <vector>

struct TransferJob {
    ToolKind kind = ToolKind::ZmodemSend;
    int port = 0;
    int speed = 0;                  // 0: the line keeps its speed
    std::vector<std::string> names; // a send: the names as typed
    std::string receiveDir;         // a receive: empty for the current directory
    std::string asName;             // a Kermit receive of one named file
};

// Returns the exit status: 0 when the transfer worked, 1 when it was refused, failed or was
// cancelled (or the program's own status).
int runTransfer(const TransferJob& job);

// The end of every run that did not only print the usage: after a failure (or always, as
// KESTRA_PAUSE says) waits for a key so that the messages stay on the screen; never when
// the terminal is the line.
void endOfRun(bool good, bool lineIsTerminal = false);

// For the stand-ins of protocols that are not available: true when the port's device
// exists, is a serial line and is not in use.
bool checkPort(int port);
