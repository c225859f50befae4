// The files a run makes on disk (the copy of DSZ of a staged transfer). Each is
// remembered by its identity when it is made, so that only it is ever deleted, and
// every way out that comes before its deletion removes it.
#pragma once
#include "console/where.h"
#include <string_view>
#include <sys/types.h>
#include <time.h>

// What a DOS name stands for at one moment, links followed.
struct FileState {
    bool present = false; // some entry has the name, a dangling link included
    bool exists = false;  // it leads to a file or directory
    bool directory = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};
FileState fileState(std::string_view dosName);

// Device, inode, size and modification time are all equal.
bool sameFile(const FileState& a, const FileState& b);

// Remembers the regular file that the name stands for now as made by this run. An entry
// that is not a regular file, or no entry, is not remembered.
void rememberMadeFile(std::string_view dosName);

// Deletes each remembered file that is still the one the run made (the same inode, held
// open since it was remembered); a failure to delete it stops the run with the DOS message,
// "Path/File access error" for a read-only file (no write permission for its owner), which
// is then left as it is.
void deleteMadeFiles(Where where = Where::here());

// The same, silently: the cleanup that every way out runs (console/cleanup.h), added by
// rememberMadeFile. Async-signal-safe: lstat,
// unlink and close only.
void removeMadeFiles();
