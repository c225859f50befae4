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
    if (dir.empty()) return name;
    char last = dir.back();
    return dir + (last == '/' || last == '\\' ? "" : "/") + name;
}

// Each directory's own absolute form is asked for once (known keeps them): many files sent
// from one directory cost one look-up, not one each.
std::string absolute(const std::string& path, std::map<std::string, std::string>& known) {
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
            char here[PATH_MAX];
            if (getcwd(here, sizeof here) == nullptr) return path;
            prefix = std::string(here) + "/" + (slash == std::string::npos ? "" : dir + "/");
        }
        found = known.emplace(dir, prefix).first;
    }
    return found->second + baseName(path);
}

std::int64_t sizeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

std::string failureText(const TransferRun& run) {
    if (!run.reason.empty()) return "failed: " + run.reason;
    if (run.stalled) return "cancelled: no progress on the line";
    if (run.status > 128 && run.status < 128 + 65)
        return "cancelled: the protocol program ended by signal " +
               std::to_string(run.status - 128);
    return "failed: the protocol program ended with status " + std::to_string(run.status);
}

} // namespace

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
            file.bytes = checked && i < run.sizes.size() ? run.sizes[i] : sizeOf(name);
            file.good = report.good;
            file.result = report.good ? "sent" : run.refused ? "not sent" : "not sent in full";
            report.files.push_back(file);
        }
        return report;
    }
    // The newest file of a receive that failed is the one it was busy with.
    std::size_t last = run.arrived.size();
    if (!report.good && !run.arrived.empty()) last = run.arrived.size() - 1;
    for (std::size_t i = 0; i < run.arrived.size(); ++i) {
        const ArrivedFile& arrived = run.arrived[i];
        FileReport file;
        file.name = arrived.name;
        file.bytes = arrived.bytes;
        if (arrived.placedAs.empty()) {
            file.result = "not kept";
        } else {
            file.where = inDirectory(job.receiveDir, arrived.placedAs);
            file.fullPath = absolute(file.where, directories);
            file.good = true;
            file.result =
                arrived.placedAs == arrived.name ? "received" : "kept as " + arrived.placedAs;
            if (i == last) file.result += ", may be incomplete";
        }
        report.files.push_back(file);
    }
    return report;
}

void noteArrivals(const ReceiveArea& area, TransferRun& run) {
    DIR* d = opendir(area.scratch.c_str());
    if (d == nullptr) return;
    std::vector<ArrivedFile> found;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (lstat((area.scratch + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        bool untouched = false;
        for (const KeptCopy& copy : area.copies)
            if (copy.name == name && copy.size == st.st_size &&
                copy.modified.tv_sec == st.st_mtim.tv_sec &&
                copy.modified.tv_nsec == st.st_mtim.tv_nsec)
                untouched = true;
        if (untouched) continue;
        ArrivedFile file;
        file.name = name;
        file.device = st.st_dev;
        file.inode = st.st_ino;
        file.bytes = static_cast<std::int64_t>(st.st_size);
        file.modified = st.st_mtim;
        found.push_back(file);
    }
    closedir(d);
    // In the order received: by the time of their last change.
    std::stable_sort(found.begin(), found.end(), [](const ArrivedFile& a, const ArrivedFile& b) {
        return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec < b.modified.tv_sec
                                                      : a.modified.tv_nsec < b.modified.tv_nsec;
    });
    run.arrived = found;
}

// Where the file was put: under its own (printable) name or the first NAME.N free then, so
// looking at those in turn finds it without reading the whole directory.
bool findPlaced(const std::string& dir, ArrivedFile& file) {
    std::string base = printableName(file.name);
    for (int attempt = 0; attempt <= 1000; ++attempt) {
        std::string name = candidateName(base, attempt);
        struct stat st {};
        if (lstat((dirPath(dir) + "/" + name).c_str(), &st) != 0) return false;
        if (st.st_dev == file.device && st.st_ino == file.inode) {
            file.placedAs = name;
            return true;
        }
    }
    return false;
}

void notePlaced(const std::string& dir, TransferRun& run) {
    bool allFound = true;
    for (ArrivedFile& file : run.arrived)
        if (!findPlaced(dir, file)) allFound = false;
    if (allFound) return;
    DIR* d = opendir(dirPath(dir).c_str());
    if (d == nullptr) return;
    std::map<std::pair<dev_t, ino_t>, std::string> names;
    int fd = dirfd(d);
    while (dirent* entry = readdir(d)) {
        struct stat st {};
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            names[{st.st_dev, st.st_ino}] = entry->d_name;
    }
    closedir(d);
    for (ArrivedFile& file : run.arrived) {
        auto found = names.find({file.device, file.inode});
        if (found != names.end()) file.placedAs = found->second;
    }
}
