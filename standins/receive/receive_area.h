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
// For a resume the area gets a copy of a file of the directory when the sender names it,
// before the program hears the name (keepResumeCopy), so that the cost does not grow with
// the files that are not sent. A copy that the program only extended (its first bytes still those
// of the original) replaces the original: that is the interrupted file, continued. A copy that was
// rewritten mixes two files and is dropped with a message; a copy left alone is dropped.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <time.h>
#include <vector>

struct KeptCopy {
    std::string name;
    off_t size = 0;
    timespec modified{};
};

struct ReceiveArea {
    std::string dir;     // the receive directory as given; empty: the current directory
    std::string scratch; // the private area, empty until made
    bool resume = false;
    std::vector<KeptCopy> copies;
};

// The names in the directory at path, "." and ".." left out; none when it can't be read.
std::vector<std::string> directoryEntries(const std::string& path);

// Makes the area in dir. Says what is wrong and returns false on failure, leaving nothing
// behind.
bool openReceiveArea(const std::string& dir, bool resume, ReceiveArea& area);

// For a resume: the sender has named a file; when the directory holds a regular file of
// that name (its last component) that the area has neither copied nor received, the area
// gets a copy (a clone where the file system can). False, with a message, when the copy
// fails.
bool keepResumeCopy(ReceiveArea& area, const std::string& announced);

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

// Moves what was received into the directory as described above, says which files got new
// names, and removes the area.
void closeReceiveArea(ReceiveArea& area);

// "NAME" for 0, then "NAME.0", "NAME.1" ...: the names a received file may take in turn.
std::string candidateName(const std::string& name, int attempt);
