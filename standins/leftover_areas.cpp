#include "standins/leftover_areas.h"

#include "standins/message.h"
#include "standins/receive_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const std::string kAreaPrefix = ".kestra-receive-";

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> files;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return files;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") files.push_back(name);
    }
    closedir(d);
    return files;
}

std::vector<std::string> areasIn(const std::string& dir) {
    std::vector<std::string> areas;
    for (std::string& name : filesIn(dir))
        if (name.compare(0, kAreaPrefix.size(), kAreaPrefix) == 0) areas.push_back(std::move(name));
    return areas;
}
} // namespace

void lockReceiveArea(const std::string& scratch) {
    // Kept open until the process ends, when the system lets the lock go by itself; never
    // inherited by the protocol program.
    int fd = open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) close(fd);
}

void recoverLeftoverAreas(const std::string& dir) {
    const std::string base = dir.empty() ? "." : dir;
    // A directory's link count is 2 plus its subdirectories: at 2 there is no area to find,
    // and a directory of many files is not read through for nothing. (File systems that
    // do not count, such as Btrfs with 1, are read.)
    struct stat here {};
    if (stat(base.c_str(), &here) == 0 && here.st_nlink == 2) return;
    for (const std::string& name : areasIn(base)) {
        const std::string scratch = base + "/" + name;
        int fd = open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Another stand-in's area while it runs is its own; so is another user's.
        if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        ReceiveArea area;
        area.dir = dir;
        area.scratch = scratch;
        // What the killed run may have started from copies of this directory's files is
        // settled as a resume settles it: kept when only continued, else dropped.
        for (const std::string& file : filesIn(scratch)) {
            struct stat here {};
            if (lstat((base + "/" + file).c_str(), &here) != 0 || !S_ISREG(here.st_mode)) continue;
            KeptCopy copy;
            copy.name = file;
            copy.size = here.st_size;
            copy.modified = here.st_mtim;
            area.copies.push_back(copy);
        }
        say("an interrupted transfer left files in " + scratch + "; they are recovered now");
        closeReceiveArea(area);
        close(fd);
    }
}
