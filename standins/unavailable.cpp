#include "standins/unavailable.h"

#include "standins/args/port_number.h"
#include "standins/report/message.h"
#include "standins/report/transfer_report.h"
#include "standins/standin.h"

#include <cstdlib>
#include <string>

int reportUnavailable(const PortRequest& request, const char* protocol, const char* program,
                      const char* usage) {
    if (request.usage) {
        sayBlock(usage);
        return 2;
    }
    if (!request.error.empty()) {
        say(request.error);
        endOfRun(false);
        return 2;
    }
    TransferReport report;
    report.program = program;
    report.protocol = protocol;
    report.port = request.port;
    report.directionKnown = false;
    report.device = portDevicePath(request.port, std::getenv(portVariable(request.port).c_str()));
    if (checkPort(request.port)) {
        say(std::string("the ") + protocol +
            " protocol is not available on this system; to use a real " + protocol +
            " program, install it as " + program + " in a directory that comes before this " +
            "stand-in's on PATH");
        report.outcome = "refused: the protocol is not available";
    } else {
        report.outcome = "refused: " + lastSaid();
    }
    appendTransferLog(report);
    endOfRun(false);
    return 1;
}
