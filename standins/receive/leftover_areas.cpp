#include "standins/receive/leftover_areas.h"

#include "standins/report/message.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<SettledFile> recoverLeftoverAreas(const std::string& dir) {
    std::vector<SettledFile> recovered;
    const std::string areas = userAreas(dir);
    int areasFd = open(areas.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (areasFd < 0) return recovered;
    struct stat owner {};
    bool own = fstat(areasFd, &owner) == 0 && owner.st_uid == geteuid();
    close(areasFd);
    if (!own) return recovered;
    for (const std::string& name : directoryEntries(areas)) {
        // An area's name has no dot: NAME.held, NAME.rec and the records go with the areas.
        if (name.find('.') != std::string::npos || name.rfind("partial-", 0) == 0) continue;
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
        // Only a copy the run recorded as a resume's is settled as one; every other file
        // moves in as the run itself would have moved it.
        readRunRecord(area);
        say("an interrupted transfer left files in " + scratch + "; they are recovered now");
        closeReceiveArea(area);
        recovered.insert(recovered.end(), area.settled.begin(), area.settled.end());
        close(fd);
    }
    return recovered;
}
