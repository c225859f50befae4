/*
 * Ends a run whose protocol cannot be served: usage and command line errors return 2 straight
 * away, while every other run is logged and returns 1.
 */
#include "standins/unavailable.h"

#include "standins/line/port_device.h"
#include "standins/report/message.h"
#include "standins/report/pause.h"
#include "standins/report/transfer_report.h"
#include "standins/standin.h"

#include <string>

int reportUnavailable(const Request& request, const char* protocol, const char* program,
                      const char* usage) {
    if (answerUsageOrError(request, usage)) return 2;
    TransferReport report;
    report.program = program;
    report.protocol = protocol;
    report.port = request.port;
    // No transfer takes place, so the log is not given a direction.
    report.directionKnown = false;
    report.device = portDevice(request.port);
    if (checkPort(request.port)) {
        say(std::string("the ") + protocol +
            " protocol is not available on this system; to use a real " + protocol +
            " program, install it as " + program + " in a directory that comes before this " +
            "stand-in's on PATH");
        report.outcome = "refused: the protocol is not available";
    } else {
        // Read before anything else is said, so that the log gives the reason the port was
        // refused.
        report.outcome = "refused: " + lastSaid();
    }
    appendTransferLog(report);
    endOfRun(false);
    return 1;
}
