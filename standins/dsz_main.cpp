// dsz.com: DSZ's command lines, carried out with lrzsz over the serial port they name.
#include "standins/dsz_line.h"
#include "standins/message.h"
#include "standins/standin.h"
#include "standins/words.h"

namespace {
// Until there is a YMODEM-G receiver here, "rb -g" says how it is carried out.
void sayYmodemGFallback(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (sameWord(argv[i], "-g"))
            say("YMODEM-G is received as plain YMODEM (lrzsz has no YMODEM-G receiver); "
                "YMODEM-G senders fall back to it");
}
} // namespace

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
    case DszAction::receiveYmodem:
        job.kind = ToolKind::ymodemReceive;
        sayYmodemGFallback(argc, argv);
        break;
    case DszAction::none: return 2;
    }
    return runTransfer(job);
}
