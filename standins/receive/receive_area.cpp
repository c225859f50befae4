#include "standins/receive/receive_area.h"

#include "posix/io.h"
#include "posix/paths.h"
#include "standins/receive/leftover_areas.h"
#include "standins/receive/received_names.h"
#include "standins/report/message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

namespace {

constexpr int kLastAttempt = 1000;

bool copyFile(const std::string& from, const std::string& to, const struct stat& original,
              KeptCopy& copy) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, original.st_mode & 0777);
    if (out < 0) {
        close(in);
        return false;
    }
    // Where the file system shares blocks between files, the copy costs no data at all.
#ifdef FICLONE
    bool cloned = ioctl(out, FICLONE, in) == 0;
#else
    bool cloned = false;
#endif
    bool good = cloned || copyDescriptor(in, out) == CopyResult::Done;
    timespec times[2] = {original.st_atim, original.st_mtim};
    if (good) good = futimens(out, times) == 0;
    struct stat st {};
    if (good) good = fstat(out, &st) == 0;
    close(in);
    if (close(out) != 0) good = false;
    copy.size = st.st_size;
    copy.modified = st.st_mtim;
    return good;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// True when the first length bytes of the two files are equal.
bool samePrefix(const std::string& a, const std::string& b, off_t length) {
    int fa = open(a.c_str(), O_RDONLY | O_CLOEXEC);
    int fb = open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    char ba[65536], bb[65536];
    off_t left = length;
    while (same && left > 0) {
        std::size_t want =
            left < static_cast<off_t>(sizeof ba) ? static_cast<std::size_t>(left) : sizeof ba;
        ssize_t na = read(fa, ba, want);
        ssize_t nb = read(fb, bb, want);
        if (na <= 0 || na != nb || std::memcmp(ba, bb, static_cast<std::size_t>(na)) != 0)
            same = false;
        else
            left -= na;
    }
    if (fa >= 0) close(fa);
    if (fb >= 0) close(fb);
    return same;
}

// Puts from at to unless to exists. 0 when done, else the error (EEXIST when to is taken).
int placeWithoutReplacing(const std::string& from, const std::string& to) {
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // File systems without hard links, and directories.
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) return EEXIST;
    if (rename(from.c_str(), to.c_str()) == 0) return 0;
    return errno;
}

// Moves a received file into the directory under its own name or the first free NAME.N.
bool moveIn(const ReceiveArea& area, const std::string& name) {
    std::string from = area.scratch + "/" + name;
    for (int attempt = 0; attempt <= kLastAttempt; ++attempt) {
        std::string target = candidateName(name, attempt);
        int result = placeWithoutReplacing(from, dirPath(area.dir) + "/" + target);
        if (result == 0) {
            if (attempt > 0) say(name + " already exists; the received file is kept as " + target);
            return true;
        }
        if (result != EEXIST) {
            say("cannot move the received " + name + " into " + dirPath(area.dir) + ": " +
                std::strerror(result));
            return false;
        }
    }
    say("cannot find a free name for the received " + name);
    return false;
}

// A copy made for a resume: put in place of the original when only extended, else dropped.
// A resuming receiver continues any file of the sender's name and, when the file here is
// longer, rewrites it from the start; what it made of a file that was not the beginning of
// the sender's is neither the one nor the other.
void settleCopy(const ReceiveArea& area, const KeptCopy& copy) {
    std::string scratchPath = area.scratch + "/" + copy.name;
    std::string original = dirPath(area.dir) + "/" + copy.name;
    struct stat st {};
    if (lstat(scratchPath.c_str(), &st) != 0) return;
    bool untouched = st.st_size == copy.size && sameTime(st.st_mtim, copy.modified);
    bool prefixKept = !untouched && S_ISREG(st.st_mode) && st.st_size >= copy.size &&
                      samePrefix(scratchPath, original, copy.size);
    if (prefixKept && st.st_size > copy.size) {
        if (rename(scratchPath.c_str(), original.c_str()) == 0) return;
        say("cannot put the resumed " + copy.name + " in place: " + std::strerror(errno));
    } else if (!untouched && !prefixKept) {
        say("the file " + copy.name + " here is not the beginning of the one sent, so it is " +
            "kept unchanged and the received one is dropped; receive without resuming to keep "
            "both");
    }
    unlink(scratchPath.c_str());
}

} // namespace

std::vector<std::string> directoryEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return names;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    return names;
}

std::string candidateName(const std::string& name, int attempt) {
    return attempt == 0 ? name : name + "." + std::to_string(attempt - 1);
}

bool openReceiveArea(const std::string& dir, bool resume, ReceiveArea& area) {
    recoverLeftoverAreas(dir);
    area.dir = dir;
    const std::string areas = userAreas(dir);
    std::vector<char> path;
    // Another run may remove the directory of the areas, emptied, between its making here
    // and the area's: then it is made again.
    for (int attempt = 0;; ++attempt) {
        int error = mkdir(areas.c_str(), 0700) == 0 ? 0 : errno;
        struct stat st {};
        if (error == EEXIST &&
            (lstat(areas.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())) {
            say("cannot make a receive area in " + dirPath(dir) + ": " + areas +
                " is not this user's own directory");
            return false;
        }
        std::string pattern = areas + "/XXXXXX";
        path.assign(pattern.begin(), pattern.end());
        path.push_back('\0');
        if (error != 0 && error != EEXIST) {
            say("cannot make a receive area in " + dirPath(dir) + ": " + std::strerror(error));
            return false;
        }
        if (mkdtemp(path.data()) != nullptr) break;
        error = errno;
        if (error == ENOENT && attempt < 10) continue;
        rmdir(areas.c_str());
        say("cannot make a receive area in " + dirPath(dir) + ": " + std::strerror(error));
        return false;
    }
    area.scratch = path.data();
    lockReceiveArea(area.scratch);
    area.resume = resume;
    return true;
}

bool keepResumeCopy(ReceiveArea& area, const std::string& announced) {
    if (!area.resume || area.scratch.empty()) return true;
    std::string name = announced.substr(announced.find_last_of('/') + 1);
    if (name.empty() || name == "." || name == "..") return true;
    for (const KeptCopy& copy : area.copies)
        if (copy.name == name) return true;
    std::string from = dirPath(area.dir) + "/" + name;
    std::string to = area.scratch + "/" + name;
    struct stat st {};
    struct stat here {};
    if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // Received already in this batch: the receiver has its own file of the name.
    if (lstat(to.c_str(), &here) == 0) return true;
    KeptCopy copy;
    copy.name = name;
    if (!copyFile(from, to, st, copy)) {
        say("cannot copy " + from + " for the resume: " + std::strerror(errno));
        unlink(to.c_str());
        return false;
    }
    area.copies.push_back(copy);
    return true;
}

std::string heldFiles(const std::string& scratch) {
    return scratch + ".held";
}

void holdReceivedFiles(ReceiveArea& area) {
    if (area.scratch.empty()) return;
    const std::string held = heldFiles(area.scratch);
    if (mkdir(held.c_str(), 0700) != 0 && errno != EEXIST) return;
    for (const std::string& name : directoryEntries(area.scratch)) {
        struct stat st {};
        std::string path = area.scratch + "/" + name;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1)
            link(path.c_str(), (held + "/" + name).c_str());
    }
}

std::uint64_t receiveAreaSignature(const ReceiveArea& area) {
    std::uint64_t signature = 1469598103934665603ull;
    auto mix = [&signature](std::uint64_t value) {
        signature ^= value;
        signature *= 1099511628211ull;
    };
    for (const std::string& name : directoryEntries(area.scratch)) {
        struct stat st {};
        if (lstat((area.scratch + "/" + name).c_str(), &st) != 0) continue;
        for (char c : name)
            mix(static_cast<unsigned char>(c));
        mix(static_cast<std::uint64_t>(st.st_size));
        mix(static_cast<std::uint64_t>(st.st_mtim.tv_sec));
        mix(static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
    }
    return signature;
}

void releaseHeldFiles(const ReceiveArea& area) {
    const std::string held = heldFiles(area.scratch);
    for (const std::string& name : directoryEntries(held)) {
        std::string link = held + "/" + name;
        struct stat st {};
        if (lstat((area.scratch + "/" + name).c_str(), &st) != 0 && errno == ENOENT &&
            rename(link.c_str(), (area.scratch + "/" + name).c_str()) == 0)
            continue;
        unlink(link.c_str());
    }
    rmdir(held.c_str());
}

void closeReceiveArea(ReceiveArea& area) {
    if (area.scratch.empty()) return;
    releaseHeldFiles(area);
    for (const std::string& name : directoryEntries(area.scratch))
        makeReceivedFilePlain(area.scratch, name);
    for (const KeptCopy& copy : area.copies)
        settleCopy(area, copy);
    for (const std::string& name : directoryEntries(area.scratch))
        moveIn(area, name);
    if (rmdir(area.scratch.c_str()) != 0)
        say("received files are left in " + area.scratch + ": " + std::strerror(errno));
    else // the directory of the areas goes with its last one
        rmdir(area.scratch.substr(0, area.scratch.rfind('/')).c_str());
    area.scratch.clear();
    area.copies.clear();
}
