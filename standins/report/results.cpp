// What a transfer's run noted, made into its report: the files sent, or those received and
// the names they were given.
#include "posix/paths.h"
#include "standins/line/port_device.h"
#include "standins/receive/receive_area.h"
#include "standins/receive/received_names.h"
#include "standins/report/message.h"
#include "standins/report/transfer_report.h"
#include "standins/report/transfer_run.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

std::string baseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// name inside dir as the user named dir: "in/" and "x" give "in/x", "" gives "x".
std::string inDirectory(const std::string& dir, const std::string& name) {
    // An empty dir must not gain a slash: "/x" would name a file in the root directory.
    if (dir.empty()) return name;
    char last = dir.back();
    return dir + (last == '/' || last == '\\' ? "" : "/") + name;
}

// Each directory's own absolute form is asked for once (known keeps them): many files sent
// from one directory cost one look-up, not one each.
std::string absolute(const std::string& path, std::map<std::string, std::string>& known) {
    // Only the directory part is resolved, and the last component is put back as given, so a path
    // that ends in a symbolic link reports the link's own name and the file itself need not exist.
    if (!path.empty() && path[0] == '/') return path;
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    auto found = known.find(dir);
    if (found == known.end()) {
        char resolved[PATH_MAX];
        std::string prefix;
        if (realpath(dir.c_str(), resolved) != nullptr) {
            prefix = std::string(resolved) + "/";
        } else {
            // The directory can't be resolved, perhaps because it doesn't exist, so the path is
            // built from the working directory: in/x under /home/u gives /home/u/in/x, with
            // nothing in it resolved. If even that directory can't be had, the path goes back as
            // given and nothing is remembered.
            char here[PATH_MAX];
            if (getcwd(here, sizeof here) == nullptr) return path;
            prefix = std::string(here) + "/" + (slash == std::string::npos ? "" : dir + "/");
        }
        found = known.emplace(dir, prefix).first;
    }
    return found->second + baseName(path);
}

// -1 marks a size that can't be read, which keeps it apart from an empty file's 0. stat follows
// symbolic links, so a link reports the size of its target.
std::int64_t sizeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// The most telling cause wins: a stated reason, then a stall, and only then the exit status, so a
// stalled run whose program ended by a signal is still reported as having made no progress.
// Statuses 129 to 192 are read as 128 plus a signal number: 137 gives signal 9.
std::string failureText(const TransferRun& run) {
    if (!run.reason.empty()) return "failed: " + run.reason;
    if (run.stalled) return "cancelled: no progress on the line";
    if (run.status > 128 && run.status < 128 + 65)
        return "cancelled: the protocol program ended by signal " +
               std::to_string(run.status - 128);
    return "failed: the protocol program ended with status " + std::to_string(run.status);
}

// Words one settled file for the report. directories is the look-up cache of absolute(), shared by
// the caller across files. busy only adds a warning to the text of a file that was placed; such a
// file still counts as good.
FileReport settledReport(const TransferJob& job, const SettledFile& settled, bool busy,
                         std::map<std::string, std::string>& directories) {
    FileReport file;
    file.name = settled.name;
    file.bytes = settled.bytes;
    if (settled.placedAs.empty()) {
        file.result = "not kept";
        // Nothing new was placed, but the partial is still in the receive directory, so the report
        // points to that file.
        if (!settled.partial.empty()) {
            file.where = inDirectory(job.receiveDir, settled.partial);
            file.fullPath = absolute(file.where, directories);
            file.result = "not resumed: " + settled.note;
        }
        return file;
    }
    file.where = inDirectory(job.receiveDir, settled.placedAs);
    file.fullPath = absolute(file.where, directories);
    file.good = true;
    // The remarks build on one another: x placed as x.0 by a run that failed while busy with it
    // reads "kept as x.0, may be incomplete", with the reason for not resuming in between when
    // there is one.
    if (settled.fate == FileFate::Resumed)
        file.result = "resumed from " + std::to_string(settled.resumedFrom) + " bytes";
    else
        file.result = settled.placedAs == settled.name ? "received" : "kept as " + settled.placedAs;
    if (!settled.note.empty()) file.result += " (not resumed: " + settled.note + ")";
    if (busy) file.result += ", may be incomplete";
    return file;
}

} // namespace

// Settles the overall outcome first, then lists the files. A send returns early with the files
// named for it; a receive lists what was recovered from an earlier run before what arrived in this
// one. The run's success rests on status alone, while a refusal changes the wording of the
// outcome.
TransferReport transferReport(const TransferJob& job, const TransferRun& run, int status) {
    TransferReport report;
    report.program = messageProgram();
    report.protocol = protocolName(job.kind);
    report.sending = isSend(job.kind);
    report.port = job.port;
    report.device = !run.device.empty() ? run.device : portDevice(job.port);
    report.good = status == 0;
    if (run.refused)
        report.outcome = "refused: " + (run.reason.empty() ? std::string("see above") : run.reason);
    else
        report.outcome = report.good ? "complete" : failureText(run);
    // A send that failed without hearing anything from the other end gets advice in place of
    // failureText's wording, even when the run has a reason. A refused run is left out, since its
    // outcome already says why.
    if (!report.good && !run.refused && isSend(job.kind) && run.heard == 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.0f s", run.waited);
        report.outcome = "failed: no receiver answered on port " + std::to_string(job.port) + " (" +
                         report.device + ") within " + seconds +
                         "; check that the receiver at the other end is started and set to " +
                         report.protocol +
                         ", that the cable is connected, and that both ends use the same speed";
    }
    std::map<std::string, std::string> directories;
    if (report.sending) {
        // The sizes come from the checks; names refused before them are looked at here.
        bool checked = !run.files.empty();
        const std::vector<std::string>& named = checked ? run.files : job.names;
        for (std::size_t i = 0; i < named.size(); ++i) {
            const std::string& name = named[i];
            FileReport file;
            file.name = baseName(name);
            file.where = name;
            file.fullPath = absolute(name, directories);
            // sizes runs parallel to run.files, not to job.names, so it is used only when the
            // checked list is; an index past its end falls back to a look at the file.
            file.bytes = checked && i < run.sizes.size() ? run.sizes[i] : sizeOf(name);
            file.good = report.good;
            // Success is known for the run as a whole, not per file: when a send of three files
            // fails, all three read "not sent in full".
            file.result = report.good ? "sent" : run.refused ? "not sent" : "not sent in full";
            report.files.push_back(file);
        }
        return report;
    }
    // The newest file of a receive that failed is the one it was busy with.
    std::size_t last = run.arrived.size();
    if (!report.good && !run.arrived.empty()) last = run.arrived.size() - 1;
    for (const SettledFile& settled : run.recovered) {
        // busy is false because the doubt about the newest file belongs to this run's arrivals,
        // not to what an earlier receive left.
        FileReport file = settledReport(job, settled, false, directories);
        file.recovered = true;
        file.result = "recovered from an interrupted receive, " + file.result;
        report.files.push_back(file);
    }
    for (std::size_t i = 0; i < run.arrived.size(); ++i)
        report.files.push_back(settledReport(job, run.arrived[i], i == last, directories));
    return report;
}

// Gives the first arrival that was not placed because its resume was not done, by the same test
// that makes settledReport say "not resumed"; empty when there is none. Recovered files are not
// looked at.
std::string resumeNotDone(const TransferRun& run) {
    for (const SettledFile& file : run.arrived)
        if (file.placedAs.empty() && !file.partial.empty()) return file.name;
    return "";
}
