// superk: SuperK's command lines, carried out with C-Kermit over the serial port they name.
#include "dos/names.h"
#include "standins/args/superk_args.h"
#include "standins/receive/checks.h"
#include "standins/report/message.h"
#include "standins/standin.h"

// Status 2 marks a line that was not carried out; otherwise the transfer's own status is returned.
int main(int argc, char** argv) {
    setMessageProgram("superk");
    SuperkRequest request = parseSuperkLine(std::vector<std::string>(argv + 1, argv + argc));
    if (answerUsageOrError(request, kSuperkUsage)) return 2;
    TransferJob job;
    job.port = request.port;
    job.speed = request.speed;
    if (request.send) {
        job.kind = ToolKind::KermitSend;
        job.names = request.names;
    } else {
        job.kind = ToolKind::KermitReceive;
        // A receive may name nothing, so names is tested before its first entry is read. The one
        // name given settles both the directory and the file name.
        receiveTarget(resolveName(request.names.empty() ? "" : request.names[0]).path,
                      job.receiveDir, job.asName);
    }
    return runTransfer(job);
}
