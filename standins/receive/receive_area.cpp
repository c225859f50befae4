/*
 * Runs a receive in a scratch directory of its own, made inside the target directory, and moves
 * the files out at the end. openReceiveArea makes and locks the area and reserves room for a
 * record; noteFileHeader, called as each file is announced, updates that record and, for a resume,
 * puts a copy of the recorded partial where the receiver will extend it. closeReceiveArea then
 * settles those copies, moves the other files in without replacing any, and records what was left
 * partial. ReceiveArea carries the state between these calls, and the record on disk lets
 * readRunRecord rebuild what a killed run knew.
 */
#include "standins/receive/receive_area.h"

#include "posix/io.h"
#include "posix/paths.h"
#include "standins/receive/received_names.h"
#include "standins/report/message.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#ifdef __linux__
#include <linux/fs.h>
#endif

namespace {

// Attempt 0 is the file's own name, so 1000 attempts more reach NAME.999.
constexpr int kLastAttempt = 1000;
const std::string kAreasPrefix = ".kestra-receive-";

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
    // The times are set after the data, because writing would change them. Size and time are then
    // read back from the copy itself, as copyFacts later compares the file with exactly these to
    // see whether the receiver touched it.
    timespec times[2] = {original.st_atim, original.st_mtim};
    if (good) good = futimens(out, times) == 0;
    struct stat st {};
    if (good) good = fstat(out, &st) == 0;
    close(in);
    // close can be the first call to report that data didn't reach the disk, so its failure fails
    // the copy.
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
    // A length of 0 skips the loop, and two files that open count as equal. A file that ends
    // before length counts as different.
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
    // link fails when the name is taken, so the look and the placing are one step and no file can
    // be replaced in between.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // File systems without hard links, and directories.
    struct stat st {};
    // rename would replace a file of that name, so the name is looked up first; lstat also finds a
    // symbolic link that leads nowhere.
    if (lstat(to.c_str(), &st) == 0) return EEXIST;
    if (rename(from.c_str(), to.c_str()) == 0) return 0;
    return errno;
}

// Moves a received file into the directory under its own name or the first free NAME.N;
// returns the name it was given, empty when it could not be moved.
std::string moveIn(const ReceiveArea& area, const std::string& name) {
    std::string from = area.scratch + "/" + name;
    for (int attempt = 0; attempt <= kLastAttempt; ++attempt) {
        std::string target = candidateName(name, attempt);
        int result = placeWithoutReplacing(from, dirPath(area.dir) + "/" + target);
        if (result == 0) {
            if (attempt > 0) say(name + " already exists; the received file is kept as " + target);
            return target;
        }
        // Only a taken name is worth another try; any other error would meet the next name too.
        // The file then stays in the scratch directory, and the empty result tells the caller so.
        if (result != EEXIST) {
            say("cannot move the received " + name + " into " + dirPath(area.dir) + ": " +
                std::strerror(result));
            return "";
        }
    }
    say("cannot find a free name for the received " + name);
    return "";
}

constexpr std::size_t kRecordRoom = 4096;

// Writes area.current over the whole room from its start. The newlines that fill the text up to
// kRecordRoom wipe out the tail of a longer record written before. Without a record file this does
// nothing, and the receive goes on.
void writeRunRecord(const ReceiveArea& area) {
    if (area.recordFd < 0) return;
    std::string text = formatPartialRecord(area.current);
    // Written in the room reserved at the start, so that a full disk still takes it.
    text.resize(kRecordRoom, '\n');
    ssize_t ignored = pwrite(area.recordFd, text.data(), text.size(), 0);
    (void)ignored;
}

// lstat doesn't follow a symbolic link, so one put in place of a partial shows as not regular and
// resumeVerdict refuses it. A failed look-up leaves exists false.
FileHere fileHere(const std::string& path) {
    FileHere here;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return here;
    here.exists = true;
    here.regular = S_ISREG(st.st_mode);
    here.device = st.st_dev;
    here.inode = st.st_ino;
    here.size = st.st_size;
    here.modifiedSeconds = st.st_mtim.tv_sec;
    here.modifiedNanoseconds = st.st_mtim.tv_nsec;
    return here;
}

// False for a missing or empty file as well as for text that doesn't parse. A room still filled
// with newlines has an empty first line, which is not the heading, so an area where no file was
// announced reads as having no record.
bool readRecordFile(const std::string& path, PartialRecord& record) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char buffer[kRecordRoom];
    ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    return n > 0 && parsePartialRecord(std::string(buffer, static_cast<std::size_t>(n)), record);
}

std::string verdictNote(ResumeVerdict verdict, const std::string& where) {
    switch (verdict) {
    case ResumeVerdict::NotRecorded: return where + " is not the part of this file a receive kept";
    case ResumeVerdict::OtherHeader:
        return where + " is the part of a file of another size or date";
    case ResumeVerdict::ChangedSince: return where + " has changed since its part arrived";
    case ResumeVerdict::AlreadyWhole: return where + " is as long as the file sent";
    case ResumeVerdict::Resume: break;
    }
    return "";
}

// name inside dir as the user named dir: "in/" and "x" give "in/x", "" gives "x".
std::string shownPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    char last = dir.back();
    return dir + (last == '/' || last == '\\' ? "" : "/") + name;
}

AreaFileFacts copyFacts(const ReceiveArea& area, const KeptCopy& copy, const struct stat& st) {
    AreaFileFacts facts;
    std::string scratchPath = area.scratch + "/" + copy.name;
    std::string partial = dirPath(area.dir) + "/" + copy.placedAs;
    facts.resumeCopy = true;
    facts.size = st.st_size;
    facts.copySize = copy.size;
    // Contents are compared only when size or time changed, which spares reading a large copy
    // nothing was added to. Something other than a regular file keeps both prefix facts false and
    // so moves in.
    facts.changed = st.st_size != copy.size || !sameTime(st.st_mtim, copy.modified);
    if (facts.changed && S_ISREG(st.st_mode)) {
        // The partial in the directory is untouched until settleCopy replaces it, so it serves as
        // the reference. With a copy of 5000 bytes, a file that matches it for 1024 bytes but
        // differs at byte 3000 has startKept without prefixKept, which fileFate calls Mixed; a
        // difference within the first 1024 clears both, and the file moves in.
        off_t start = copy.size < 1024 ? copy.size : 1024;
        facts.startKept = st.st_size >= start && samePrefix(scratchPath, partial, start);
        facts.prefixKept = facts.startKept && st.st_size >= copy.size &&
                           samePrefix(scratchPath, partial, copy.size);
    }
    return facts;
}

// A sender may give a date that can't be true (the year 2446, 1970): the file then keeps
// the time it arrived.
void checkDate(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    timespec nowTime{};
    clock_gettime(CLOCK_REALTIME, &nowTime);
    if (plausibleDate(st.st_mtim.tv_sec, nowTime.tv_sec)) return;
    // Only the time of change is replaced, by the present; the access time is left alone.
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A resume's copy, settled as its fate says; false when it is left to move in.
bool settleCopy(ReceiveArea& area, const KeptCopy& copy) {
    std::string scratchPath = area.scratch + "/" + copy.name;
    std::string partial = dirPath(area.dir) + "/" + copy.placedAs;
    struct stat st {};
    // With the copy gone from the area there is nothing to settle, and the partial stays where it
    // is.
    if (lstat(scratchPath.c_str(), &st) != 0) return true;
    FileFate fate = fileFate(copyFacts(area, copy, st));
    if (fate == FileFate::MoveIn) return false;
    SettledFile settled;
    settled.name = copy.name;
    settled.fate = fate;
    settled.bytes = st.st_size;
    settled.modified = st.st_mtim;
    if (fate == FileFate::Resumed) {
        checkDate(scratchPath);
        // The scratch directory lies inside the receive directory, so this rename replaces the
        // partial in one step: the name holds either the old part or the longer file. The date is
        // put right before it, while the file is still in the area.
        if (rename(scratchPath.c_str(), partial.c_str()) == 0) {
            settled.placedAs = copy.placedAs;
            settled.resumedFrom = copy.size;
            area.settled.push_back(settled);
            // Whole now: it is nobody's partial any more.
            if (st.st_size >= copy.sentSize)
                unlink((userAreas(area.dir) + "/" + partialRecordName(copy.name)).c_str());
            return true;
        }
        say("cannot put the resumed " + copy.name + " in place: " + std::strerror(errno));
        return false; // it moves in beside the partial
    }
    settled.partial = copy.placedAs;
    // The copy is dropped, so the size told is that of the partial that stays.
    settled.bytes = copy.size;
    if (fate == FileFate::Mixed)
        settled.note = shownPath(area.dir, copy.placedAs) +
                       " is not the beginning of the file sent; it is kept unchanged and the "
                       "received part is dropped; receive without resuming to have the file whole";
    else
        settled.note =
            "nothing more arrived; " + shownPath(area.dir, copy.placedAs) + " is kept as it was";
    say(copy.name + " is not resumed: " + settled.note);
    unlink(scratchPath.c_str());
    area.settled.push_back(settled);
    return true;
}

// When the file was made: its birth time where the file system keeps one, else the order of
// the inode numbers, which new files take in turn.
std::pair<std::int64_t, std::int64_t> madeAt(const std::string& path) {
#ifdef STATX_BTIME
    struct statx sx {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_INO, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME) != 0)
        return {sx.stx_btime.tv_sec * 1000000000LL + sx.stx_btime.tv_nsec,
                static_cast<std::int64_t>(sx.stx_ino)};
#endif
    struct stat st {};
    // A file that can't be looked up gets the largest pair, which is never less than the starting
    // value in nameFirstFile, so it is not chosen.
    if (lstat(path.c_str(), &st) != 0) return {INT64_MAX, INT64_MAX};
    // With 0 in place of the birth time, the inode number alone decides the order.
    return {0, static_cast<std::int64_t>(st.st_ino)};
}

// A receive of one named file: the protocol program received every file under its own
// name, and the first one made takes the name asked for.
void nameFirstFile(const ReceiveArea& area) {
    // Directory order says nothing about age, so every entry is compared. If out.bin was asked for
    // and the sender gave a and then b, a becomes out.bin and b keeps its name. An empty area
    // leaves nothing to rename.
    std::string first;
    std::pair<std::int64_t, std::int64_t> earliest{INT64_MAX, INT64_MAX};
    for (const std::string& name : directoryEntries(area.scratch)) {
        auto made = madeAt(area.scratch + "/" + name);
        if (made < earliest) {
            earliest = made;
            first = name;
        }
    }
    if (first.empty() || first == area.asName) return;
    std::string to = area.scratch + "/" + area.asName;
    // Never over a further file the sender gave that name: then each keeps its own.
    if (link((area.scratch + "/" + first).c_str(), to.c_str()) == 0)
        unlink((area.scratch + "/" + first).c_str());
}

// After the files are in: the file the sender announced last, when it is left partial, is
// recorded for a resume (its record moved from the room reserved beside the area); a
// resumed file now whole has its record removed.
void recordPartial(ReceiveArea& area) {
    if (!area.announced) return;
    const std::string recordPath =
        userAreas(area.dir) + "/" + partialRecordName(area.current.sentName);
    for (const SettledFile& file : area.settled) {
        // A copy that was dropped has no placedAs and is passed over. The record made by the
        // earlier receive then stays beside the areas and still fits the unchanged partial, so a
        // later resume can use it.
        if (file.name != area.current.sentName || file.placedAs.empty()) continue;
        FileHere here = fileHere(dirPath(area.dir) + "/" + file.placedAs);
        if (!here.regular) return;
        // With 10000 bytes announced, a file of 6000 is partial and one of 10000 is whole. A size
        // of 0 or -1 gives nothing to fall short of, so such a file is not recorded.
        bool partial = area.current.sentSize > 0 && here.size < area.current.sentSize;
        if (!partial) {
            // A whole file that merely moved in beside an older partial leaves that partial's
            // record alone.
            if (file.fate == FileFate::Resumed) unlink(recordPath.c_str());
            return;
        }
        // The header's name, size and date stay as announced; the rest is taken from the file in
        // its final place, after any change of date, because the next resumeVerdict asks for an
        // exact match.
        PartialRecord record = area.current;
        record.placedAs = file.placedAs;
        record.device = here.device;
        record.inode = here.inode;
        record.size = here.size;
        record.modifiedSeconds = here.modifiedSeconds;
        record.modifiedNanoseconds = here.modifiedNanoseconds;
        // The copy has left the area; with this still set, the record would claim one.
        record.copied = false;
        area.current = record;
        writeRunRecord(area);
        // The reserved file itself becomes the lasting record, so no new room is needed on a full
        // disk. Setting recordFd to -1 afterwards tells closeReceiveArea that there is no reserved
        // file left to remove.
        if (area.recordFd >= 0 &&
            rename(runRecordPath(area.scratch).c_str(), recordPath.c_str()) == 0) {
            close(area.recordFd);
            area.recordFd = -1;
            return;
        }
        say("cannot record the partial " + file.placedAs + " for a resume");
        return;
    }
}

} // namespace

// The names are gathered before the caller acts on them, so callers may move or delete entries in
// their loops. A directory that can't be opened gives an empty list, which releaseHeldFiles relies
// on when nothing was held.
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

// For "report", attempts 0, 1 and 2 give report, report.0 and report.1.
std::string candidateName(const std::string& name, int attempt) {
    return attempt == 0 ? name : name + "." + std::to_string(attempt - 1);
}

// The effective user id is part of the name, so each user has a directory apart:
// .kestra-receive-1000 for user 1000.
std::string userAreas(const std::string& dir) {
    return dirPath(dir) + "/" + kAreasPrefix + std::to_string(geteuid());
}

void lockReceiveArea(const std::string& scratch) {
    // Kept open until the process ends, when the system lets the lock go by itself; never
    // inherited by the protocol program.
    int fd = open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) close(fd);
}

// The record lies beside the area, not in it, so it isn't moved in as a received file. The dot in
// its name makes recoverLeftoverAreas pass over it.
std::string runRecordPath(const std::string& scratch) {
    return scratch + ".rec";
}

// Rebuilds what a killed run knew, so that closeReceiveArea can finish for it. The record file is
// opened before its text is judged, because closeReceiveArea removes it by way of recordFd even
// when no file had been announced.
void readRunRecord(ReceiveArea& area) {
    area.recordFd = open(runRecordPath(area.scratch).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    PartialRecord record;
    if (!readRecordFile(runRecordPath(area.scratch), record)) return;
    area.announced = true;
    area.current = record;
    // A run killed before it recorded the copy as complete leaves this unset, and the unfinished
    // copy is treated as an ordinary file, not put in place of the partial.
    if (!record.copied || record.placedAs.empty()) return;
    KeptCopy copy;
    copy.name = record.sentName;
    // The record holds the size and time of the partial, which copyFile gave the copy as well, so
    // they stand for the copy's own here.
    copy.size = record.size;
    copy.modified.tv_sec = record.modifiedSeconds;
    copy.modified.tv_nsec = record.modifiedNanoseconds;
    copy.placedAs = record.placedAs;
    copy.sentSize = record.sentSize;
    area.copies.push_back(copy);
}

bool openReceiveArea(const std::string& dir, bool resume, ReceiveArea& area) {
    area.dir = dir;
    const std::string areas = userAreas(dir);
    std::vector<char> path;
    // Another run may remove the directory of the areas, emptied, between its making here
    // and the area's: then it is made again.
    for (int attempt = 0;; ++attempt) {
        int error = mkdir(areas.c_str(), 0700) == 0 ? 0 : errno;
        struct stat st {};
        // An existing directory is the usual case. A symbolic link, another kind of file or
        // another user's directory is refused, since files would otherwise be received where this
        // user has no hold on them.
        if (error == EEXIST &&
            (lstat(areas.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())) {
            say("cannot make a receive area in " + dirPath(dir) + ": " + areas +
                " is not this user's own directory");
            return false;
        }
        std::string pattern = areas + "/XXXXXX";
        // mkdtemp writes the name it chose into this buffer, so the pattern is filled in anew for
        // each attempt, with its closing zero.
        path.assign(pattern.begin(), pattern.end());
        path.push_back('\0');
        if (error != 0 && error != EEXIST) {
            say("cannot make a receive area in " + dirPath(dir) + ": " + std::strerror(error));
            return false;
        }
        if (mkdtemp(path.data()) != nullptr) break;
        error = errno;
        // Ten attempts may find the directory gone and start again; the eleventh gives up.
        if (error == ENOENT && attempt < 10) continue;
        // rmdir takes only an empty directory, so areas of other runs keep it in place.
        rmdir(areas.c_str());
        say("cannot make a receive area in " + dirPath(dir) + ": " + std::strerror(error));
        return false;
    }
    area.scratch = path.data();
    // The lock comes before the record and the files, so a run that looks for leftovers passes
    // this area over once it is held.
    lockReceiveArea(area.scratch);
    area.resume = resume;
    // The room for the record of a partial file, taken while there is room.
    area.recordFd = open(runRecordPath(area.scratch).c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Real newlines are written because a file merely set to this length might hold no blocks.
    // Failure here doesn't stop the receive: recordFd becomes -1, and a partial file is then kept
    // but can't be recorded for a resume.
    if (area.recordFd >= 0 && !writeAll(area.recordFd, std::string(kRecordRoom, '\n'))) {
        close(area.recordFd);
        area.recordFd = -1;
        unlink(runRecordPath(area.scratch).c_str());
    }
    return true;
}

// Must run before the receiver opens its file, so that a resume finds the copy there. False only
// when that copy could not be made; a file that may not be resumed still gives true and arrives
// whole.
bool noteFileHeader(ReceiveArea& area, const std::string& announced, std::int64_t size,
                    std::int64_t date) {
    if (area.scratch.empty()) return true;
    // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole name is
    // kept; "in/a.txt" gives a.txt. The names refused next would point at a directory, not at a
    // file in the area.
    std::string name = announced.substr(announced.find_last_of('/') + 1);
    if (name.empty() || name == "." || name == "..") return true;
    area.announced = true;
    area.current = PartialRecord{};
    area.current.sentName = name;
    area.current.sentSize = size;
    area.current.sentDate = date;
    // Written for every header, resume or not, because whichever file is announced last may be the
    // one cut short.
    writeRunRecord(area);
    if (!area.resume) return true;
    for (const KeptCopy& copy : area.copies)
        if (copy.name == name) return true;
    std::string to = area.scratch + "/" + name;
    struct stat here {};
    // Received already in this batch: the receiver has its own file of the name.
    if (lstat(to.c_str(), &here) == 0) return true;
    PartialRecord record;
    bool found = readRecordFile(userAreas(area.dir) + "/" + partialRecordName(name), record);
    FileHere partial = fileHere(dirPath(area.dir) + "/" + (found ? record.placedAs : name));
    ResumeVerdict verdict = resumeVerdict(found, record, name, size, date, partial);
    // The record of a partial that is gone is of no use any more.
    if (found && !partial.exists)
        unlink((userAreas(area.dir) + "/" + partialRecordName(name)).c_str());
    if (verdict != ResumeVerdict::Resume) {
        // The reason is kept for closeReceiveArea, which puts it in the settled file's note. With
        // no file of that name here there is nothing to explain.
        if (fileHere(dirPath(area.dir) + "/" + name).exists)
            area.notResumed[name] = verdictNote(verdict, shownPath(area.dir, name));
        return true;
    }
    std::string from = dirPath(area.dir) + "/" + record.placedAs;
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) return true;
    // The copy takes the sender's name even when the partial has another: a partial kept as
    // a.bin.0 is copied to a.bin in the area. placedAs remembers where the result must go back.
    KeptCopy copy;
    copy.name = name;
    copy.placedAs = record.placedAs;
    copy.sentSize = record.sentSize;
    if (!copyFile(from, to, st, copy)) {
        say("cannot copy " + from + " for the resume: " + std::strerror(errno));
        // Half a copy left here would be moved in later as if it had been received.
        unlink(to.c_str());
        return false;
    }
    area.copies.push_back(copy);
    // Set only after the copy is complete, so a run killed while copying isn't taken to have a
    // resume's copy.
    record.copied = true;
    area.current = record;
    writeRunRecord(area);
    return true;
}

std::string heldFiles(const std::string& scratch) {
    return scratch + ".held";
}

// Gives each received file a second hard link beside the area, at no cost in data, so that a file
// the receiver deletes can be brought back by releaseHeldFiles. A file with more than one link,
// such as one held by an earlier call, is skipped.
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

// Mixes each file's name, size and time of change into one number, so a caller can tell that the
// area changed by comparing two results. The order in which the directory lists its files counts
// too. An empty area gives the starting value.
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
        // Only a file missing from the area is brought back from its held link. Where the name is
        // still there, the extra link is just removed, and the receiver's own file stands.
        if (lstat((area.scratch + "/" + name).c_str(), &st) != 0 && errno == ENOENT &&
            rename(link.c_str(), (area.scratch + "/" + name).c_str()) == 0)
            continue;
        unlink(link.c_str());
    }
    rmdir(held.c_str());
}

// The order matters: held files come back first so that they are named and settled with the rest,
// and copies are settled before the other files move in. An area already closed, or never opened,
// returns at once.
void closeReceiveArea(ReceiveArea& area) {
    if (area.scratch.empty()) return;
    releaseHeldFiles(area);
    if (!area.asName.empty()) nameFirstFile(area);
    for (const std::string& name : directoryEntries(area.scratch))
        makeReceivedFilePlain(area.scratch, name);
    for (const KeptCopy& copy : area.copies)
        settleCopy(area, copy);
    // The directory is read again, since settleCopy has taken away the copies it placed or
    // dropped; those it left behind move in here with the other files.
    for (const std::string& name : directoryEntries(area.scratch)) {
        std::string path = area.scratch + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        checkDate(path);
        // checkDate may have changed the time, and the sort below and the settled entry need the
        // present one.
        lstat(path.c_str(), &st);
        SettledFile settled;
        settled.name = name;
        settled.bytes = st.st_size;
        settled.modified = st.st_mtim;
        auto why = area.notResumed.find(name);
        if (why != area.notResumed.end()) settled.note = why->second;
        for (const KeptCopy& copy : area.copies)
            if (copy.name == name) {
                settled.partial = copy.placedAs;
                settled.note = shownPath(area.dir, copy.placedAs) +
                               " was rewritten from its start, so the file arrived anew";
            }
        // When the move fails, placedAs is empty and the file stays in the area; the rmdir below
        // then fails and says where it is.
        settled.placedAs = moveIn(area, name);
        area.settled.push_back(settled);
    }
    // Needs the names the files were finally given, so it follows the last move.
    recordPartial(area);
    // Still open here means that no partial took over the reserved file, so it is removed.
    if (area.recordFd >= 0) {
        close(area.recordFd);
        area.recordFd = -1;
        unlink(runRecordPath(area.scratch).c_str());
    }
    // In the order received: by the time of their last change.
    std::stable_sort(
        area.settled.begin(), area.settled.end(), [](const SettledFile& a, const SettledFile& b) {
            return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec < b.modified.tv_sec
                                                          : a.modified.tv_nsec < b.modified.tv_nsec;
        });
    if (rmdir(area.scratch.c_str()) != 0)
        say("received files are left in " + area.scratch + ": " + std::strerror(errno));
    else // the directory of the areas goes with its last one
        rmdir(area.scratch.substr(0, area.scratch.rfind('/')).c_str());
    // An empty scratch makes a second close do nothing; settled is kept for the caller to read.
    area.scratch.clear();
    area.copies.clear();
}
