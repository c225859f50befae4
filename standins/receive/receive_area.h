#pragma once
// The private area inside the receive directory in which a protocol program receives.
//
// Protocol programs can be made to overwrite files: lrzsz's crash recovery, requested by
// either side, rewrites an existing file of the same name in place, and no option of rz
// stops a sender's request. So nothing receives into the directory itself. The program works
// in a fresh hidden directory inside it; afterwards each received file is moved in under its
// own name, or, when that name is taken, as NAME.0, NAME.1 and so on. An existing file is
// never deleted, shortened or rewritten.
//
// For a resume the area gets a copy of a recorded partial file when the sender names it,
// before the program hears the name (noteFileHeader), so that the cost does not grow with
// the files that are not sent. A copy that the program only extended replaces the partial:
// the interrupted file, continued (partial_files.h).
#include "standins/receive/partial_files.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <time.h>
#include <vector>

struct KeptCopy {
    std::string name;           // in the area: the sender's name
    off_t size = 0;             // as copied
    timespec modified{};        // as copied
    std::string placedAs;       // the recorded partial it copies, in the receive directory
    std::int64_t sentSize = -1; // the size of the file sent
};

// What became of one file of the area when it was settled.
struct SettledFile {
    std::string name;     // as received
    std::string placedAs; // its name in the receive directory; empty: not kept
    std::string partial;  // a resume that was not done: the name of the partial kept here
    FileFate fate = FileFate::MoveIn;
    std::int64_t bytes = 0;
    timespec modified{};
    std::int64_t resumedFrom = -1; // resumed: the bytes the partial held
    std::string note;              // why a file of the name here was not resumed
};

struct ReceiveArea {
    std::string dir;     // the receive directory as given; empty: the current directory
    std::string scratch; // the private area, empty until made
    bool resume = false;
    std::string asName; // a receive of one named file: the name the first file takes
    std::vector<KeptCopy> copies;
    // The record of the file the sender announced last, kept in a file of its own beside the
    // area (made at the start, so that a full disk still has room for it).
    int recordFd = -1;
    bool announced = false;
    PartialRecord current;
    std::map<std::string, std::string> notResumed; // name: why the file here was not resumed
    std::vector<SettledFile> settled;              // filled by closeReceiveArea
};

// The names in the directory at path, "." and ".." left out; none when it can't be read.
std::vector<std::string> directoryEntries(const std::string& path);

// Reads the run's record beside the area (a leftover's): the file its sender announced
// last and whether the area holds a resume's copy of it.
void readRunRecord(ReceiveArea& area);

// Makes the area in dir. Says what is wrong and returns false on failure, leaving nothing
// behind.
bool openReceiveArea(const std::string& dir, bool resume, ReceiveArea& area);

// The sender has announced a file (its name, size and date, -1 and 0 where not given). The
// area records it; for a resume, when the directory holds a recorded partial of the file
// that is still as recorded and the header is the one recorded, the area gets a copy of
// it (a clone where the file system can) before the program hears the name, and any other
// file of that name is left alone: the program receives the file whole. False, with a
// message, when the copy fails.
bool noteFileHeader(ReceiveArea& area, const std::string& announced, std::int64_t size,
                    std::int64_t date);

// Holds a second link to each file in the area that has none yet, in a directory beside it,
// so that a program that removes a file it could not finish (rz on a full disk) cannot take
// the bytes that reached the disk with it. closeReceiveArea puts such a file back first.
void holdReceivedFiles(ReceiveArea& area);

// The directory of the second links of the area at scratch.
std::string heldFiles(const std::string& scratch);

// Puts back each file the program removed from the area, from its second link, and removes
// the links.
void releaseHeldFiles(const ReceiveArea& area);

// A value that changes whenever a file in the area changes.
std::uint64_t receiveAreaSignature(const ReceiveArea& area);

// Settles the area: the first file received takes the name asked for (when one was: any
// further file keeps its own), a resume's copy that was extended replaces its partial, one the
// program added nothing to or rewrote in part is dropped, every other file moves in under
// its own name or the first free NAME.N, with a line for each new name; a sender's date
// that can't be true gives way to the time of arrival; a file left partial is recorded for
// a resume. Fills area.settled and removes the area.
void closeReceiveArea(ReceiveArea& area);

// The directory of this user's receive areas in dir (empty: the current directory).
std::string userAreas(const std::string& dir);

// Holds the area made at `scratch` for as long as this process runs.
void lockReceiveArea(const std::string& scratch);

// The reserved record file beside the area at scratch.
std::string runRecordPath(const std::string& scratch);

// "NAME" for 0, then "NAME.0", "NAME.1" ...: the names a received file may take in turn.
std::string candidateName(const std::string& name, int attempt);
