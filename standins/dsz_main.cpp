// dsz.com: DSZ's command lines, carried out with lrzsz over the serial port they name.
#include "dos/names.h"
#include "standins/dsz_line.h"
#include "standins/message.h"
#include "standins/standin.h"

namespace {
// Until there is a YMODEM-G receiver here, "rb -g" says how it is carried out.
void sayYmodemGFallback(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (equalsIgnoringCase(argv[i], "-g"))
            say("YMODEM-G is received as plain YMODEM (lrzsz has no YMODEM-G receiver); "
                "YMODEM-G senders fall back to it");
}
} // namespace

int main(int argc, char** argv) {
    setMessageProgram("dsz");
    DszRequest request = parseDszLine(std::vector<std::string>(argv + 1, argv + argc));
    if (request.usage) {
        sayBlock(kDszUsage);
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
    job.receiveDir = resolveName(request.directory).path;
    switch (request.action) {
    case DszAction::SendZmodem: job.kind = ToolKind::ZmodemSend; break;
    case DszAction::SendYmodem: job.kind = ToolKind::YmodemSend; break;
    case DszAction::ReceiveZmodem: job.kind = ToolKind::ZmodemReceive; break;
    case DszAction::ResumeZmodem: job.kind = ToolKind::ZmodemResume; break;
    case DszAction::ReceiveYmodem:
        job.kind = ToolKind::YmodemReceive;
        sayYmodemGFallback(argc, argv);
        break;
    case DszAction::None: return 2;
    }
    return runTransfer(job);
}
