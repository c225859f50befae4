// jmodem: JModem's command lines, carried out by the stand-in's own JModem over the serial
// port they name.
#include "dos/names.h"
#include "standins/args/jmodem_args.h"
#include "standins/receive/checks.h"
#include "standins/report/message.h"
#include "standins/standin.h"

int main(int argc, char** argv) {
    setMessageProgram("jmodem");
    JmodemRequest request = parseJmodemLine(std::vector<std::string>(argv + 1, argv + argc));
    if (answerUsageOrError(request, kJmodemUsage)) return 2;
    TransferJob job;
    job.port = request.port;
    if (request.send) {
        job.kind = ToolKind::JmodemSend;
        job.names = {request.name};
    } else {
        job.kind = ToolKind::JmodemReceive;
        // The name is resolved first because receiveTarget splits at '/' only.
        receiveTarget(resolveName(request.name).path, job.receiveDir, job.asName);
        // An empty asName means the argument is an existing directory or ended in a separator. It
        // becomes a request error here, so it is reported like a bad command line and also exits
        // with 2.
        if (job.asName.empty()) {
            request.error = "\"" + request.name +
                            "\" is a directory: JModem receives one file, as the name given";
            answerUsageOrError(request, kJmodemUsage);
            return 2;
        }
    }
    return runTransfer(job);
}
