#include "standins/standin.h"

#include "standins/disk_space.h"
#include "standins/files.h"
#include "standins/line.h"
#include "standins/message.h"
#include "standins/progress.h"
#include "standins/run_protocol.h"
#include "standins/ymodem_g.h"

#include <cstdlib>

int runTransfer(const TransferJob& job) {
    int stallSeconds = stallSecondsSetting(std::getenv("KESTRA_STALL_SECONDS"));
    if (stallSeconds < 0) {
        say("KESTRA_STALL_SECONDS must be a whole number of seconds");
        return 1;
    }
    std::vector<std::string> names = toolNames(job.kind);
    bool ownProtocol = job.kind == ToolKind::ymodemGReceive;
    std::string path = ownProtocol ? "dsz" : findProgram(names);
    if (path.empty()) {
        say(names[0] + " is not installed (install the Debian package " + toolPackage(job.kind) +
            ")");
        return 1;
    }
    bool sending = isSend(job.kind);
    std::vector<std::string> files;
    if (sending ? !expandSendNames(job.names, files) : !checkReceiveDir(job.receiveDir)) return 1;

    SerialLine line;
    if (!openLine(job.port, line)) return 1;
    holdEndSignals();
    if (!setRawMode(line, job.speed)) {
        closeLine(line);
        return 1;
    }
    ReceiveArea area;
    if (!sending && !openReceiveArea(job.receiveDir, job.kind == ToolKind::zmodemResume, area)) {
        closeLine(line);
        return 1;
    }

    ProtocolRun run;
    run.kind = job.kind;
    run.path = path;
    run.args =
        toolArguments(job.kind, path.substr(path.rfind('/') + 1), files, line.device, job.asName);
    run.workDir = sending ? "" : area.scratch;
    run.speed = job.speed;
    run.area = sending ? nullptr : &area;
    run.stallSeconds = stallSeconds;
    if (ownProtocol) run.inProcess = receiveYmodemG;
    if (job.kind == ToolKind::zmodemResume) run.resumeArea = &area;
    RunOutcome outcome;
    if (!endRequested()) outcome = runProtocol(run, line);

    closeLine(line);
    // What arrived is kept, under its own name, for a resume to continue.
    bool full = !sending && noSpaceLeft(area.scratch);
    if (!sending) closeReceiveArea(area);
    if (full) {
        say("no space left in " + (job.receiveDir.empty() ? "." : job.receiveDir));
        return 1;
    }
    if (outcome.stalled) return 1;
    return outcome.status;
}

bool checkPort(int port) {
    SerialLine line;
    if (!openLine(port, line)) return false;
    closeLine(line);
    return true;
}
