#include "standins/receive/disk_space.h"

#include <sys/statvfs.h>
#include <unistd.h>

bool noSpaceLeft(const std::string& path) {
    struct statvfs fs {};
    if (statvfs(path.c_str(), &fs) != 0 || fs.f_blocks == 0) return false;
    // root may write into the reserved blocks; others may not.
    bool root = geteuid() == 0;
    fsblkcnt_t blocks = root ? fs.f_bfree : fs.f_bavail;
    fsfilcnt_t inodes = root ? fs.f_ffree : fs.f_favail;
    return blocks == 0 || (fs.f_files > 0 && inodes == 0);
}
