// dsz.com: DSZ's command lines, carried out with lrzsz over the serial port they name.
#include "standins/dsz_line.h"
#include "standins/message.h"
#include "standins/standin.h"
#include "standins/words.h"

int main(int argc, char** argv) {
    setMessageProgram("dsz");
    DszRequest request = parseDszLine(std::vector<std::string>(argv + 1, argv + argc));
    if (request.usage) {
        sayBlock(dszUsage);
        return 2;
    }
    if (!request.error.empty()) {
        say(request.error);
        endOfRun(false);
        return 2;
    }
    TransferJob job;
    job.port = request.port;
    job.names = request.files;
    job.receiveDir = request.directory;
    switch (request.action) {
    case DszAction::sendZmodem: job.kind = ToolKind::zmodemSend; break;
    case DszAction::sendYmodem: job.kind = ToolKind::ymodemSend; break;
    case DszAction::receiveZmodem: job.kind = ToolKind::zmodemReceive; break;
    case DszAction::resumeZmodem: job.kind = ToolKind::zmodemResume; break;
    case DszAction::receiveYmodem: job.kind = ToolKind::ymodemReceive; break;
    case DszAction::receiveYmodemG: job.kind = ToolKind::ymodemGReceive; break;
    case DszAction::none: return 2;
    }
    return runTransfer(job);
}
