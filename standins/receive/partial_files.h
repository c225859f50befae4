#pragma once
// What becomes of a received file, decided from facts alone, and the record that lets a
// resume know a partial file again.
//
// A receive that ends before a file is whole keeps the part that arrived and records it:
// the name, size and date the sender gave in the file's header, and the partial file's
// name here, identity (device, inode), size and time of change. A resume extends a file
// only when it is so recorded, is still as recorded, and the sender's header is the one
// recorded; any other file of the name is left as it is and the incoming file arrives
// whole beside it (NAME.0).
#include <cstdint>
#include <string>

struct PartialRecord {
    std::string sentName;       // the name in the sender's header (its last component)
    std::int64_t sentSize = -1; // the size it gave; -1: none
    std::int64_t sentDate = 0;  // the date it gave, seconds since 1970; 0: none
    std::string placedAs;       // the partial file's name in the receive directory
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool copied = false; // a resume has a copy of it in the area that holds this record
};

// Pure: the record as text, and back; false for text that is not a record.
std::string formatPartialRecord(const PartialRecord& record);
bool parsePartialRecord(const std::string& text, PartialRecord& record);

// What the receive directory holds under a recorded partial's name now.
struct FileHere {
    bool exists = false;
    bool regular = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
};

enum class ResumeVerdict {
    Resume,       // the recorded partial is extended
    NotRecorded,  // no partial of the sender's name is recorded here
    OtherHeader,  // the sender's name, size or date is not the one recorded
    ChangedSince, // the recorded file is gone or changed since
    AlreadyWhole, // the recorded part is as long as the file sent
};

// Pure: whether a resume of the file the sender announces (name, size, date) may extend
// the recorded partial (found: whether a record of the name was found).
ResumeVerdict resumeVerdict(bool found, const PartialRecord& record, const std::string& name,
                            std::int64_t size, std::int64_t date, const FileHere& here);

// What a file of the area was, and is, at the end of a receive.
struct AreaFileFacts {
    bool resumeCopy = false; // it began as the copy of a recorded partial
    bool changed = false;    // its size or time differ from the copy made
    bool prefixKept = false; // its first copySize bytes are still the partial's
    bool startKept = false;  // its first bytes (up to 1 KiB) are still the partial's
    std::int64_t size = 0;
    std::int64_t copySize = 0;
};

enum class FileFate {
    MoveIn,       // put in under its own name, or the first free NAME.N
    Resumed,      // put in place of the partial it extends
    NothingAdded, // a copy the receiver added nothing to: dropped, the partial stays
    Mixed,        // the receiver rewrote part of the partial with other bytes: dropped
};

// Pure. A copy rewritten from its first bytes is the sender's file received anew, so it
// moves in beside the partial.
FileFate fileFate(const AreaFileFacts& facts);

// Pure: whether a date a sender gives a file (seconds since 1970) can be true at now: not
// before 1980, not more than a day ahead. Else the file keeps the time it arrived.
bool plausibleDate(std::int64_t date, std::int64_t now);

// Pure: the name of the record file of a sender's name, free of any byte a file name
// cannot hold.
std::string partialRecordName(const std::string& sentName);
