// dsz.com: DSZ's command lines, carried out with lrzsz over the serial port they name.
#include "dos/names.h"
#include "standins/args/dsz_args.h"
#include "standins/report/message.h"
#include "standins/standin.h"

// Turns a parsed DSZ line into a TransferJob and returns what runTransfer gives. Lines that ask
// for usage or hold an error end with status 2 before a job is made.
int main(int argc, char** argv) {
    setMessageProgram("dsz");
    DszRequest request = parseDszLine(std::vector<std::string>(argv + 1, argv + argc));
    if (answerUsageOrError(request, kDszUsage)) return 2;
    TransferJob job;
    job.port = request.port;
    job.names = request.files;
    job.receiveDir = resolveName(request.directory).path;
    // The action sets only the tool kind; port, names and directory are filled in alike for sends
    // and receives. A request without an action ends here and starts no transfer.
    switch (request.action) {
    case DszAction::SendZmodem: job.kind = ToolKind::ZmodemSend; break;
    case DszAction::SendYmodem: job.kind = ToolKind::YmodemSend; break;
    case DszAction::ReceiveZmodem: job.kind = ToolKind::ZmodemReceive; break;
    case DszAction::ResumeZmodem: job.kind = ToolKind::ZmodemResume; break;
    case DszAction::ReceiveYmodem: job.kind = ToolKind::YmodemReceive; break;
    case DszAction::ReceiveYmodemG: job.kind = ToolKind::YmodemGReceive; break;
    case DszAction::None: return 2;
    }
    return runTransfer(job);
}
