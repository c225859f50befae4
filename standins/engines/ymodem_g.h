#pragma once
// A YMODEM-G receive, carried out by the stand-in itself: lrzsz receives YMODEM but not its
// streaming form. The receiver asks with "G"; the sender then sends each file as a batch
// header (block 0: name and size) and 1K blocks with CRC-16 without waiting for any
// acknowledgement, ends it with EOT (acknowledged), and ends the batch with an empty
// header. There is no retransmission: any error cancels the whole transfer.
#include <cstddef>
#include <cstdint>
#include <string>

// The CRC-16 of XMODEM and YMODEM: polynomial 0x1021, starting from 0.
std::uint16_t ymodemCrc(const unsigned char* data, std::size_t length);

enum class BlockCheck { Short, Sound, NumberDamaged, DataDamaged };

struct BlockSeen {
    BlockCheck check = BlockCheck::Short; // Short: not all of it is there yet
    int number = 0;
    const unsigned char* data = nullptr; // within the bytes read
    std::size_t length = 0;              // of the data: 128 or 1024
    std::size_t size = 0;                // on the line, lead byte to CRC
};

// Reads the block that bytes start with: an SOH (128 bytes of data) or STX (1024), the
// block number and its complement, the data, the CRC high byte first.
BlockSeen parseBlock(const unsigned char* bytes, std::size_t available);

struct BatchHeader {
    bool endOfBatch = false; // an empty name
    std::string name;        // as sent
    bool haveSize = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970; 0 when not sent
};

// Reads block 0's data: the name up to a NUL, then the decimal size and octal time.
BatchHeader parseBatchHeader(const unsigned char* data, std::size_t length);

// The name under which a file announced as name is stored: only its last component (after
// any '/' or '\'), control bytes as '_', and "_" for a name that would be empty, "." or "..".
std::string receivedFileName(const std::string& name);

// Receives a batch from fd into the current directory, saying what went wrong. Files come
// with mode 0666 less the umask; a name already there gets NAME.0, NAME.1 ... A file cut off
// by an error is kept with the bytes that arrived intact, and the message names it.
// Returns 0 when the whole batch arrived, else 1.
int receiveYmodemG(int fd);

// The same for plain YMODEM (ymodem_receiver.h): damaged blocks are asked for again, and only
// a line that stays damaged or silent, or a block lost for good, cancels the transfer.
int receiveYmodem(int fd);
