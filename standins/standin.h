#pragma once
// The run of one transfer, common to the stand-ins: the checks, the line, the protocol
// program under the watchdog, and the received files put in place; then the summary, the
// log and the pause, which the report makes of what the run noted.
#include "standins/args/request.h"
#include "standins/report/transfer_run.h"

// Returns the exit status: 0 when the transfer worked, 1 when it was refused, failed or was
// cancelled (or the program's own status).
int runTransfer(const TransferJob& job);

// A request for the usage is answered with usage, a wrong one with what is wrong and the
// pause at the end of a run; true when the request was answered so (the exit status is 2),
// false when it is one to carry out.
bool answerUsageOrError(const Request& request, const char* usage);

// For the stand-ins of protocols that are not available: true when the port's device
// exists, is a serial line and is not in use.
bool checkPort(int port);
