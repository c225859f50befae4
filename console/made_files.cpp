#include "console/made_files.h"

#include "console/cleanup.h"
#include "console/failure.h"
#include "console/files.h"
#include "dos/names.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plain data, read by the signal handlers: the absolute path and the identity. The file
// is held open, so that its inode can't be freed and given to another file meanwhile.
struct MadeFile {
    char path[4096];
    int held;
    dev_t device;
    ino_t inode;
};

#ifdef O_PATH
constexpr int kHoldFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kHoldFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
#endif
constexpr int kMadeFiles = 4;
MadeFile madeFiles[kMadeFiles];
volatile std::sig_atomic_t madeCount = 0;

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return currentDirectory() + "/" + path;
}

// The remembered file is still there, under its name, as the run made it; `st` is what it is.
bool stillMade(const MadeFile& file, struct stat& st) {
    return lstat(file.path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == file.device &&
           st.st_ino == file.inode;
}

bool stillMade(const MadeFile& file) {
    struct stat st;
    return stillMade(file, st);
}

void release(MadeFile& file) {
    if (file.held >= 0) close(file.held);
    file.held = -1;
}

} // namespace

FileState fileState(std::string_view dosName) {
    FileState state;
    const std::string path = resolveName(dosName.empty() ? "." : dosName).path;
    struct stat st;
    state.present = lstat(path.c_str(), &st) == 0;
    if (!state.present || stat(path.c_str(), &st) != 0) return state;
    state.exists = true;
    state.directory = S_ISDIR(st.st_mode);
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.modified = st.st_mtim;
    return state;
}

bool sameFile(const FileState& a, const FileState& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

void rememberMadeFile(std::string_view dosName) {
    const std::string path = absolute(resolveName(dosName.empty() ? "." : dosName).path);
    if (madeCount == kMadeFiles || path.size() >= sizeof madeFiles[0].path) return;
    int held = open(path.c_str(), kHoldFlags);
    struct stat st;
    if (held < 0) return;
    addCleanup(removeMadeFiles); // every way out deletes it, until deleteMadeFiles has
    if (fstat(held, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(held);
        return;
    }
    MadeFile& file = madeFiles[madeCount];
    std::memcpy(file.path, path.c_str(), path.size() + 1);
    file.held = held;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    madeCount = madeCount + 1;
}

void deleteMadeFiles(Where where) {
    while (madeCount > 0) {
        MadeFile& file = madeFiles[madeCount - 1];
        struct stat st;
        bool made = stillMade(file, st);
        release(file);
        // The owner's write bit is DOS's read-only flag: a read-only file is not deleted,
        // not by a later way out either.
        if (made && (st.st_mode & S_IWUSR) == 0) {
            madeCount = madeCount - 1;
            failureStop(Failure::PathFileAccessError,
                        fileFailureDetail(file.path, "read-only (its owner may not write it)"),
                        where);
        }
        if (made && unlink(file.path) != 0) {
            const int error = errno;
            const std::string detail = fileFailureDetail(file.path, std::strerror(error));
            switch (error) {
            case ENOENT: break;
            case EACCES:
            case EPERM: failureStop(Failure::PathFileAccessError, detail, where);
            case EROFS: failureStop(Failure::PermissionDenied, detail, where);
            case EIO: failureStop(Failure::DeviceIoError, detail, where);
            default: failureStop(Failure::FileNotFound, detail, where);
            }
        }
        madeCount = madeCount - 1;
    }
}

void removeMadeFiles() {
    int savedErrno = errno;
    for (int i = madeCount; i > 0; --i) {
        if (stillMade(madeFiles[i - 1])) unlink(madeFiles[i - 1].path);
        release(madeFiles[i - 1]);
    }
    madeCount = 0;
    errno = savedErrno;
}
