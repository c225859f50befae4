#pragma once
// JModem (R. B. Johnson's protocol of 1988-1990) as its original program puts it on the
// line, with the stand-in's mends of that program's faults. Pure: the check word, the
// run-length compression, blocks built and read, and the sender's and receiver's state
// machines, fed bytes and time; the I/O loop that runs them over a line is jmodem_line.h.
//
// A block: the total length L (6 overhead bytes included) as 16 bits low byte first, the
// type (0x01 a full chunk, 0x02 compressed, 0x04 the last chunk), the number (1 first,
// then +1 modulo 256), the data, and the check word, low byte first. Each block is
// answered with one byte, ACK or NAK. Both sides open with the same handshake: a NAK is
// answered with ACK, an ACK ends it.
//
// Where ours differs from the original, its peers still work with it:
// - the sender always ends with an end-of-file block, an empty one when the file ends at a
//   block boundary (the original stops there without one, and its receiver gives up);
// - the receiver acknowledges and drops a repeat of the block it has just accepted (the
//   original refuses it, so that one lost ACK ends the transfer), and after a length it
//   cannot believe or a damaged block it waits for the line to go quiet, refuses the block
//   and reads the resent one from its start (the original aborts, or reads the rest of the
//   damaged block as a new one);
// - the handshake calls at once and every second until answered (the original waits its
//   whole time-out of about 4.9 s first).
#include <cstddef>
#include <cstdint>
#include <string>

constexpr unsigned char kJmodemAck = 0x06;
constexpr unsigned char kJmodemNak = 0x15;
constexpr unsigned char kJmodemCan = 0x18;
constexpr int kJmodemNormal = 0x01;
constexpr int kJmodemCompressed = 0x02;
constexpr int kJmodemEnd = 0x04;

// The original's silence limit: 90 ticks of the DOS timer.
constexpr double kJmodemTimeout = 90 / 18.2065;
constexpr std::size_t kJmodemFirstSize = 512;
constexpr std::size_t kJmodemLargestSize = 8192;
constexpr std::size_t kJmodemSmallestSize = 64;
// The longest block the original receiver takes.
constexpr std::size_t kJmodemLongestBlock = 9216;
// What one block may expand to here; the original's senders never exceed 8192 bytes.
constexpr std::size_t kJmodemExpandLimit = 1024 * 1024;

// The add-and-rotate check word over length bytes: each byte added (modulo 65536), then the
// sum rotated left within 16 bits by (length - position) mod 8.
std::uint16_t jmodemCheck(const unsigned char* bytes, std::size_t length);

// The original encoder: every 0xBB and every run of two or more equal bytes becomes the
// token BB, count (16 bits, low byte first), byte; other bytes are copied.
std::string jmodemCompress(const unsigned char* data, std::size_t length);

// The decoder: a token of any count and byte expands, other bytes are copied. False when a
// token is cut off or the result would pass limit bytes.
bool jmodemExpand(const unsigned char* data, std::size_t length, std::size_t limit,
                  std::string& out);

// The block for a chunk of the file, compressed when that is strictly shorter; last marks
// the end of the file.
std::string jmodemBlock(int number, const unsigned char* data, std::size_t length, bool last);

enum class JmodemBlockCheck { Short, Unbelievable, Damaged, Sound };

struct JmodemBlockSeen {
    JmodemBlockCheck check = JmodemBlockCheck::Short; // Short: not all of it is there yet
    std::size_t size = 0;                             // L, when believable
    int type = 0;
    int number = 0;
    const unsigned char* data = nullptr; // within the bytes read
    std::size_t length = 0;
};

// Reads the block that bytes start with. Unbelievable: a length under 6 or over 9216.
JmodemBlockSeen parseJmodemBlock(const unsigned char* bytes, std::size_t available);

// What a state machine asks of its I/O loop after each event, in this order: throw away
// the input waiting (discardBefore), write, throw away the input waiting again
// (discardAfter; with keepAck, an ACK among it is passed on as the answer to the block
// just written, which only it can be), hand over the next piece of the file (want bytes,
// sender only), write the received data to the file (receiver only), and come back with a
// time event when nothing arrives for wake seconds after the write.
enum class JmodemState { Running, Done, Failed };

struct JmodemStep {
    std::string write;
    bool discardBefore = false;
    bool discardAfter = false;
    bool keepAck = false;
    std::size_t want = 0;
    std::string data;
    double wake = 0;
    JmodemState state = JmodemState::Running;
    std::string reason; // why it failed
};

// What both sides count, for the progress line and the messages.
struct JmodemCounts {
    std::int64_t bytes = 0; // of the file, acknowledged (sender) or accepted (receiver)
    int blocks = 0;
    int retries = 0; // blocks sent again (sender), refused (receiver)
    std::size_t blockSize = 0;
};

enum class JmodemPhase { Calling, Pausing, Reading, Answer, Settling, Blocks, Purging, Over };

struct JmodemSender {
    JmodemPhase phase = JmodemPhase::Calling;
    std::size_t size = kJmodemFirstSize;
    int number = 1;
    bool last = false;
    std::string block;
    int transmissions = 0;
    bool resentAfterSilence = false;
    double settleUntil = 0;
    JmodemCounts counts;
};

JmodemStep jmodemSenderStart(JmodemSender& s, double now);
JmodemStep jmodemSenderBytes(JmodemSender& s, const unsigned char* bytes, std::size_t length,
                             double now);
// The piece of the file asked for; shorter than asked means the file ends.
JmodemStep jmodemSenderChunk(JmodemSender& s, const unsigned char* data, std::size_t length,
                             double now);
// The wait of the last step ran out.
JmodemStep jmodemSenderTime(JmodemSender& s, double now);

struct JmodemReceiver {
    JmodemPhase phase = JmodemPhase::Calling;
    std::string buffer;
    int expected = 1;
    bool accepted = false; // a block has been accepted
    int lastNumber = 0;
    int badInRow = 0;
    int silences = 0;
    double purgeUntil = 0;
    bool boundary = false; // the last block accepted was a full one
    JmodemCounts counts;
};

JmodemStep jmodemReceiverStart(JmodemReceiver& r, double now);
JmodemStep jmodemReceiverBytes(JmodemReceiver& r, const unsigned char* bytes, std::size_t length,
                               double now);
JmodemStep jmodemReceiverTime(JmodemReceiver& r, double now);

// The CAN bursts: 6 in the block phase, 8 in the handshake.
std::string jmodemCancel(bool handshake);
