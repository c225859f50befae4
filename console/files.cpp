#include "console/files.h"

#include "console/failure.h"
#include "dos/names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Locks are advisory here, so only a lease (refused at once because of O_NONBLOCK) or a
// mandatory lock, where a system still has them, holds a file against reading.
bool heldAgainstReading(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

Failure openFailure(int error) {
    if (error == EACCES || error == EPERM) return Failure::PathFileAccessError;
    if (heldAgainstReading(error)) return Failure::PermissionDenied;
    return error == EIO ? Failure::DeviceIoError : Failure::FileNotFound;
}

Failure readFailure(int error) {
    return heldAgainstReading(error) ? Failure::PermissionDenied : Failure::DeviceIoError;
}

} // namespace

namespace {

// O_NONBLOCK: opening a FIFO must not wait for a writer. Only regular files are read, so
// the flag changes nothing else.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// The name as written is what the DOS rules resolve it to whenever it names an entry, so
// it is opened first and the search runs only when that fails.
int openForReading(std::string_view fileName, struct stat& st, Where where) {
    if (fileName.empty()) failureStop(Failure::FileNotFound, "the file name is empty", where);
    int fd = open(posixSeparators(fileName).c_str(), kReadFlags);
    if (fd < 0) fd = open(resolveName(fileName).path.c_str(), kReadFlags);
    if (fd < 0) {
        const int error = errno;
        failureStop(openFailure(error), fileFailureDetail(fileName, std::strerror(error)), where);
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        close(fd);
        failureStop(Failure::FileNotFound,
                    fileFailureDetail(fileName,
                                      directory ? "a directory, not a file" : "not a regular file"),
                    where);
    }
    return fd;
}

[[noreturn]] void stopReading(int fd, std::string_view fileName, Where where) {
    int error = errno;
    close(fd);
    failureStop(readFailure(error), fileFailureDetail(fileName, std::strerror(error)), where);
}

// The file is read as it was at the open: once the size fstat gave is in, no read is
// spent on finding the end. A size of 0 says nothing (files of the proc file system).
bool sizeReached(const struct stat& st, off_t at) {
    return st.st_size > 0 && at >= st.st_size;
}

} // namespace

void readFilePieces(std::string_view fileName, bool skipHoles, std::size_t first,
                    const std::function<std::size_t(std::string_view)>& take, Where where) {
    struct stat st;
    int fd = openForReading(fileName, st, where);
    // A file that fits in one read, or has a block for every byte, has no holes worth
    // looking for: the bytes of code 0 of a hole read as any others would.
    if (st.st_size <= static_cast<off_t>(kFilePieceLimit) ||
        static_cast<off_t>(st.st_blocks) * 512 >= st.st_size)
        skipHoles = false;
    // No bigger than the file: a small file touches no more memory than it needs. Left
    // unfilled: read(2) writes what is handed on.
    const std::size_t bufferSize =
        st.st_size > 0 && st.st_size < static_cast<off_t>(kFilePieceLimit)
            ? static_cast<std::size_t>(st.st_size)
            : kFilePieceLimit;
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    off_t at = 0, dataEnd = 0; // [at, dataEnd): bytes known to hold data
    for (std::size_t wanted = first; wanted > 0 && !sizeReached(st, at);) {
        if (skipHoles && at >= dataEnd) {
            off_t data = lseek(fd, at, SEEK_DATA);
            if (data < 0 && errno == ENXIO) break; // only a hole is left
            if (data < 0) {
                skipHoles = false; // the file system can't tell: read everything
                lseek(fd, at, SEEK_SET);
            } else {
                dataEnd = lseek(fd, data, SEEK_HOLE); // the end of the file is a hole too
                lseek(fd, data, SEEK_SET);
                at = data;
                if (dataEnd <= data) skipHoles = false;
            }
        }
        std::size_t want = std::min(wanted, bufferSize);
        if (skipHoles && dataEnd - at < static_cast<off_t>(want))
            want = static_cast<std::size_t>(dataEnd - at);
        ssize_t n = read(fd, buffer.get(), want);
        if (n > 0) {
            at += n;
            wanted = take(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        stopReading(fd, fileName, where);
    }
    close(fd);
}

// There are no drive letters on this platform, so a directory on another drive cannot
// arise: a name like C:\X is an ordinary relative name and normally names nothing.
void changeDir(std::string_view directory, Where where) {
    if (directory.empty()) failureStop(Failure::PathNotFound, "the directory name is empty", where);
    const std::string path = resolveName(directory).path;
    if (chdir(path.c_str()) == 0) return;
    const int error = errno;
    const std::string detail = fileFailureDetail(directory, std::strerror(error));
    switch (error) {
    case EACCES:
    case EPERM: failureStop(Failure::PathFileAccessError, detail, where);
    case EIO: failureStop(Failure::DeviceIoError, detail, where);
    default: failureStop(Failure::PathNotFound, detail, where);
    }
}

std::string fileFailureDetail(std::string_view name, std::string_view reason) {
    std::string detail(name);
    if (name.empty() || (name[0] != '/' && name[0] != '\\'))
        detail += " (in " + currentDirectory() + ")";
    return detail + ": " + std::string(reason);
}

std::string currentDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}
