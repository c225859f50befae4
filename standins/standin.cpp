#include "standins/standin.h"

#include "posix/clock.h"
#include "posix/paths.h"
#include "posix/programs.h"
#include "standins/engines/jmodem_line.h"
#include "standins/engines/ymodem_g.h"
#include "standins/line/line.h"
#include "standins/line/network_port.h"
#include "standins/line/port_device.h"
#include "standins/line/refusal.h"
#include "standins/receive/checks.h"
#include "standins/receive/disk_space.h"
#include "standins/receive/leftover_areas.h"
#include "standins/report/message.h"
#include "standins/report/pause.h"
#include "standins/run/run_protocol.h"
#include "standins/run/stall_watch.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Where the protocol programs are looked for when PATH is not set.
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// The first of names found on PATH: lrzsz's own name anywhere before its other one.
std::string findTool(const std::vector<std::string>& names) {
    const char* searchPath = std::getenv("PATH");
    std::vector<std::string> directories =
        searchPathEntries(searchPath ? searchPath : kDefaultPath);
    std::string path;
    for (std::size_t i = 0; i < names.size() && path.empty(); ++i)
        path = findProgram(directories, {names[i]});
    return path;
}

int noteRefusal(TransferRun& run) {
    run.reason = lastSaid();
    return 1;
}

// Refused before the line was opened: a peer already waiting is called off.
int refuseOnLine(const TransferJob& job, TransferRun& run) {
    noteRefusal(run);
    cancelOnLine(job.port, job.kind, "Transfer refused: " + run.reason);
    return 1;
}

std::int64_t totalSize(const std::vector<std::int64_t>& sizes) {
    std::int64_t total = 0;
    for (std::int64_t bytes : sizes)
        if (bytes > 0) total += bytes;
    return total;
}

int lineSpeed(const SerialLine& line) {
    termios mode{};
    if (tcgetattr(line.fd, &mode) != 0) return 0;
    struct Entry {
        speed_t constant;
        int speed;
    } const table[] = {{B300, 300},     {B600, 600},      {B1200, 1200},   {B2400, 2400},
                       {B4800, 4800},   {B9600, 9600},    {B19200, 19200}, {B38400, 38400},
                       {B57600, 57600}, {B115200, 115200}};
    for (const Entry& e : table)
        if (cfgetospeed(&mode) == e.constant) return e.speed;
    return 0;
}

// What the transfer waits for, said before the protocol program starts, since some
// (C-Kermit) say nothing until the peer answers.
void sayWaiting(const TransferJob& job, const TransferRun& run, const SerialLine& line) {
    std::string where = "port " + std::to_string(line.port) + " (" + line.device;
    if (run.speed != 0) where += ", " + std::to_string(run.speed) + " bps";
    where += std::string("), ") + protocolName(job.kind);
    if (job.kind == ToolKind::JmodemSend) {
        say("waiting for the receiver on " + where);
    } else if (isSend(job.kind)) {
        std::size_t count = run.files.size();
        say("sending " + std::to_string(count) + (count == 1 ? " file" : " files") +
            " to the receiver on " + where);
    } else {
        say("waiting for the sender on " + where);
    }
}

bool onOwnTerminal(int port) {
    return isOwnTerminal(-1, portDevice(port));
}

// Over the terminal, the far end's receiver goes on reading for a moment after the
// protocol's last bytes (ZMODEM's "OO"): a summary written at once can be read as its
// input and lost. So what was sent is let out first, and the far end is given a little
// while to hand the terminal back.
void letFarEndFinish(SerialLine& line) {
    drainLine(line, 2);
    poll(nullptr, 0, 300);
}

// The checks, the line and the protocol program, noting in run what happened.
int carryOutTransfer(const TransferJob& job, TransferRun& run) {
    int stallSeconds = stallSecondsSetting(std::getenv("KESTRA_STALL_SECONDS"));
    if (stallSeconds < 0) {
        say("KESTRA_STALL_SECONDS must be a whole number of seconds");
        return 1;
    }
    std::vector<std::string> names = toolNames(job.kind);
    bool ownProtocol = isOwnProtocol(job.kind);
    std::string path = ownProtocol ? messageProgram() : findTool(names);
    if (path.empty()) {
        say(names[0] + " is not installed (install the Debian package " + toolPackage(job.kind) +
            ")");
        return refuseOnLine(job, run);
    }
    // Over the terminal itself Kermit is G-Kermit's: it speaks on its standard streams,
    // where C-Kermit would take the terminal as its own.
    if (usesKermit(job.kind) && onOwnTerminal(job.port)) {
        path = findTool({"gkermit"});
        if (path.empty()) {
            say("Kermit over this terminal itself needs G-Kermit (install the Debian package "
                "gkermit)");
            return refuseOnLine(job, run);
        }
    }
    bool sending = isSend(job.kind);
    std::vector<std::string> files;
    std::vector<std::int64_t> sizes;
    bool checked =
        sending ? expandSendNames(job.names, files, sizes) : checkReceiveDir(job.receiveDir);
    run.files = files;
    run.sizes = sizes;
    if (!checked) return refuseOnLine(job, run);
    if (job.kind == ToolKind::JmodemSend && files.size() != 1) {
        say("JModem sends one file; " + job.names[0] + " names " + std::to_string(files.size()));
        return refuseOnLine(job, run);
    }

    SerialLine line;
    if (!openLine(job.port, line, false, stallSeconds)) return noteRefusal(run);
    run.device = line.device;
    run.lineIsTerminal = isOwnTerminal(line.fd, line.device);
    catchEndSignals();
    if (!setRawMode(line, job.speed)) {
        closeLine(line);
        return noteRefusal(run);
    }
    run.speed = lineSpeed(line);
    ReceiveArea area;
    if (!sending) run.recovered = recoverLeftoverAreas(job.receiveDir);
    if (!sending && !openReceiveArea(job.receiveDir, job.kind == ToolKind::ZmodemResume, area)) {
        noteRefusal(run);
        writeToLine(line, cancelBytes(job.kind));
        closeLine(line);
        return 1;
    }
    area.asName = job.asName;
    run.refused = false;
    if (run.lineIsTerminal) holdMessages(true);
    sayWaiting(job, run, line);

    std::string name = path.substr(path.rfind('/') + 1);
    Relay relay;
    if (!openRelay(relay, line, usesKermit(job.kind) && !isGkermit(name))) {
        noteRefusal(run);
        writeToLine(line, cancelBytes(job.kind));
        closeLine(line);
        if (!sending) closeReceiveArea(area);
        return 1;
    }
    ProtocolRun program;
    program.kind = job.kind;
    program.path = path;
    // A receive of one named file receives every file under its own name: the first takes
    // the name asked for when the area is settled.
    program.args = toolArguments(job.kind, name, files, relay.childDevice, "", line.network);
    program.workDir = sending ? "" : area.scratch;
    program.speed = job.speed;
    program.area = sending ? nullptr : &area;
    program.stallSeconds = stallSeconds;
    bool jmodem = job.kind == ToolKind::JmodemSend || job.kind == ToolKind::JmodemReceive;
    if (job.kind == ToolKind::YmodemGReceive) program.inProcess = receiveYmodemG;
    if (job.kind == ToolKind::YmodemReceive) program.inProcess = receiveYmodem;
    // The engine's reason for a failure comes back through a pipe, for the summary.
    int reason[2] = {-1, -1};
    if (jmodem && pipe2(reason, O_CLOEXEC | O_NONBLOCK) != 0) reason[0] = reason[1] = -1;
    if (jmodem) {
        JmodemJob own;
        own.reasonFd = reason[1];
        own.send = sending;
        own.path = sending ? files[0] : job.asName;
        own.size = sending ? sizes[0] : -1;
        own.progress = !run.lineIsTerminal;
        setJmodemJob(own);
        program.inProcess = runJmodem;
    }
    // The stand-in watches every ZMODEM receive's bytes, and holds each file made.
    if (job.kind == ToolKind::ZmodemResume || job.kind == ToolKind::ZmodemReceive)
        program.resumeArea = &area;
    program.quiet = run.lineIsTerminal;
    program.ownProgress = isGkermit(program.args[0]) && !program.quiet;
    program.sendBytes = sending ? totalSize(sizes) : -1;
    RunOutcome outcome;
    double started = now();
    if (!endRequested()) outcome = runProtocol(program, line, relay);
    closeRelay(relay);
    run.heard = outcome.fromLine;
    run.waited = now() - started;
    if (reason[0] >= 0) {
        close(reason[1]);
        char text[512];
        ssize_t n = read(reason[0], text, sizeof text);
        if (n > 0 && outcome.status != 0 && !outcome.stalled)
            run.reason.assign(text, static_cast<std::size_t>(n));
        close(reason[0]);
    }
    if (run.lineIsTerminal) letFarEndFinish(line);

    closeLine(line);
    // What arrived is kept, under its own name, for a resume to continue.
    bool full = !sending && noSpaceLeft(area.scratch);
    // A JModem receive that did not end whole leaves nothing under the name asked for.
    std::int64_t partial = -1;
    if (jmodem && !sending && (outcome.status != 0 || outcome.stalled)) {
        std::string made = area.scratch + "/" + job.asName;
        struct stat st {};
        if (lstat(made.c_str(), &st) == 0) partial = static_cast<std::int64_t>(st.st_size);
        unlink(made.c_str());
    }
    if (!sending) {
        closeReceiveArea(area);
        run.arrived = area.settled;
    }
    if (partial >= 0) {
        SettledFile dropped;
        dropped.name = job.asName;
        dropped.bytes = partial;
        run.arrived.push_back(dropped);
    }
    run.status = outcome.status;
    run.stalled = outcome.stalled;
    std::string notResumed = resumeNotDone(run);
    if (!full && !notResumed.empty() && outcome.status == 0 && !outcome.stalled) {
        run.reason = notResumed + " was not resumed";
        run.status = 1;
        return 1;
    }
    if (full) {
        run.reason = "no space left in " + dirPath(job.receiveDir);
        run.status = 1;
        say(run.reason);
        return 1;
    }
    if (outcome.stalled) return 1;
    return outcome.status;
}

} // namespace

int runTransfer(const TransferJob& job) {
    TransferRun run;
    double started = now();
    int status = carryOutTransfer(job, run);
    // Refused before the line was opened: the port may still be the terminal itself.
    if (run.device.empty()) run.lineIsTerminal = isOwnTerminal(-1, portDevice(job.port));
    TransferReport report = transferReport(job, run, status);
    report.seconds = now() - started;
    // The summary goes out in one write, however many files it names.
    holdMessages(true);
    for (const std::string& line : summaryLines(report))
        say(line);
    holdMessages(false);
    appendTransferLog(report);
    endOfRun(status == 0, run.lineIsTerminal);
    return status;
}

bool answerUsageOrError(const Request& request, const char* usage) {
    if (request.usage) {
        sayBlock(usage);
        return true;
    }
    if (!request.error.empty()) {
        say(request.error);
        endOfRun(false);
        return true;
    }
    return false;
}

bool checkPort(int port) {
    std::string device = portDevice(port);
    if (isNetworkName(device)) { // checked by its name: no call is made only to check it
        NetworkPort where;
        std::string problem;
        if (parseNetworkPort(device, where, problem)) return true;
        say("port " + std::to_string(port) + " (" + device +
            ") is not a connection kestra can make: " + problem);
        return false;
    }
    SerialLine line;
    if (!openLine(port, line)) return false;
    closeLine(line);
    return true;
}
