#pragma once
// A plain YMODEM receive, carried out by the stand-in itself: lrzsz's rb waits about a second
// of quiet line before each "C" and before acknowledging each EOT. The receiver asks with
// "C" (CRC-16); the sender announces each file with a batch header (block 0: name and size),
// sends 128-byte and 1K blocks, each acknowledged before the next, ends the file with EOT and
// the batch with an empty header. A damaged block is asked for again (NAK); a block that comes
// twice (its acknowledgement lost) is acknowledged and dropped.
//
// Pure: it is fed the bytes read from the line and the time, and says what to write to the
// line and what becomes of the files; receiveYmodem (ymodem_g.h) does the I/O around it.
#include "standins/engines/ymodem_g.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class YmodemEventKind {
    FileBegins, // header: a file to make
    Data,       // bytes: the file's next bytes (the header's size is never passed)
    FileEnds,   // the file arrived whole
    BatchEnds,  // the empty header: every file arrived
    Cancelled,  // why: the transfer is off; a file begun and not ended is incomplete
};

struct YmodemEvent {
    YmodemEventKind kind = YmodemEventKind::Data;
    BatchHeader header;
    std::string bytes;
    std::string why;
};

// What one call decided: the events in their order, then the bytes to write to the line.
struct YmodemStep {
    std::vector<YmodemEvent> events;
    std::string reply;
};

enum class YmodemPhase { Header, Data, Done };

struct YmodemReceiver {
    YmodemPhase phase = YmodemPhase::Header;
    std::string pending; // read from the line and not yet taken
    double lastByte = 0; // when a byte last came
    double lastReply = 0;
    bool answered = false; // a sender has sent a sound header
    int errors = 0;        // damaged blocks, noise and silences in a row
    // After a damage the line is read away until it has been quiet for a moment, so that the
    // sender is listening when the answer goes (C for a header, NAK for a block).
    bool purging = false;
    double purgeStarted = 0;
    char afterPurge = 0;
    // The file coming in.
    BatchHeader header;
    std::uint64_t kept = 0; // bytes of it passed on
    int expected = 1;       // the next block's number
    bool anyData = false;   // a block of its data has come
    bool eotOnce = false;   // an EOT has been answered with NAK
};

// How long the line must be quiet before a damaged block is asked for again; how long a
// block begun (or a lone CAN) may stop before it counts as damaged; how long without a byte
// before the last answer is repeated; how often "C" is sent until a sender answers; and how
// many errors in a row (asks, before the first header) end the transfer.
constexpr double kYmodemQuietSeconds = 0.1;
constexpr double kYmodemStuckSeconds = 1.0;
constexpr double kYmodemSilenceSeconds = 3.0;
constexpr double kYmodemAskSeconds = 1.0;
constexpr double kYmodemPurgeLimitSeconds = 10.0;
constexpr int kYmodemErrorLimit = 10;
constexpr int kYmodemAskLimit = 60;

// The start: the first "C".
void ymodemBegin(YmodemReceiver& rx, double now, YmodemStep& step);

// Bytes read from the line at now; with none, only the time has passed.
void ymodemFeed(YmodemReceiver& rx, std::string_view bytes, double now, YmodemStep& step);

// When ymodemFeed is next to be called without bytes, in the time of now.
double ymodemDeadline(const YmodemReceiver& rx);

// The receiver calls the transfer off (a file that cannot be written): CAN bytes.
void ymodemCancel(YmodemReceiver& rx, const std::string& why, YmodemStep& step);

bool ymodemFinished(const YmodemReceiver& rx);
