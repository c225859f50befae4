#include "standins/receive/leftover_areas.h"

#include "posix/paths.h"
#include "standins/receive/receive_area.h"
#include "standins/report/message.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const std::string kAreasPrefix = ".kestra-receive-";
} // namespace

std::string userAreas(const std::string& dir) {
    return dirPath(dir) + "/" + kAreasPrefix + std::to_string(geteuid());
}

void lockReceiveArea(const std::string& scratch) {
    // Kept open until the process ends, when the system lets the lock go by itself; never
    // inherited by the protocol program.
    int fd = open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) close(fd);
}

void recoverLeftoverAreas(const std::string& dir) {
    const std::string base = dirPath(dir);
    const std::string areas = userAreas(dir);
    int areasFd = open(areas.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (areasFd < 0) return;
    struct stat owner {};
    bool own = fstat(areasFd, &owner) == 0 && owner.st_uid == geteuid();
    close(areasFd);
    if (!own) return;
    for (const std::string& name : directoryEntries(areas)) {
        // An area's name has no dot; its held links (NAME.held) go with the area.
        if (name.find('.') != std::string::npos) continue;
        const std::string scratch = areas + "/" + name;
        int fd = open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Another stand-in's area while it runs is its own.
        if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        ReceiveArea area;
        area.dir = dir;
        area.scratch = scratch;
        // What the killed run may have started from copies of this directory's files is
        // settled as a resume settles it: kept when only continued, else dropped.
        for (const std::string& file : directoryEntries(scratch)) {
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
