#include "standins/engines/ymodem_g.h"

#include "standins/engines/end_signals.h"
#include "standins/engines/ymodem_receiver.h"
#include "standins/line/cancel_bytes.h"
#include "standins/receive/receive_area.h"
#include "standins/receive/received_names.h"
#include "standins/report/message.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int soh = 0x01, stx = 0x02, eot = 0x04, ack = 0x06, can = 0x18;
constexpr int blockMilliseconds = 10000; // the stream is dead after this long without a byte
constexpr int askMilliseconds = 1000;    // how often "G" is repeated until a sender answers
constexpr int askLimit = 60;

struct Reader {
    int fd = -1;
    unsigned char buffer[65536];
    std::size_t at = 0;
    std::size_t end = 0;
    sigset_t waking; // the signal mask while waiting for the line: the end signals let in
};

void endOnSignal();

// Waits for the line for up to milliseconds and reads what it has after what the buffer
// holds: how many bytes came, 0 when none came in time, -1 when the line is gone.
ssize_t readMore(Reader& r, int milliseconds) {
    pollfd p{r.fd, POLLIN, 0};
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    for (;;) {
        int ready = ppoll(&p, 1, &wait, &r.waking);
        if (ready < 0 && errno == EINTR) {
            endOnSignal();
            continue;
        }
        if (ready == 0) return 0;
        if (ready < 0) return -1;
        ssize_t n = read(r.fd, r.buffer + r.end, sizeof r.buffer - r.end);
        if (n < 0 && errno == EINTR) endOnSignal();
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return -1;
        r.end += static_cast<std::size_t>(n);
        return n;
    }
}

// Reads what the line has after what the buffer holds.
bool fill(Reader& r, int milliseconds) {
    // What is left before a read is at most the start of a block.
    if (r.at == r.end) r.at = r.end = 0;
    if (sizeof r.buffer - r.end < 4096) {
        std::memmove(r.buffer, r.buffer + r.at, r.end - r.at);
        r.end -= r.at;
        r.at = 0;
    }
    return readMore(r, milliseconds) > 0;
}

// The next byte, left in the buffer, or -1 when none comes in time.
int peek(Reader& r, int milliseconds) {
    if (r.at == r.end && !fill(r, milliseconds)) return -1;
    return r.buffer[r.at];
}

// The next byte, or -1 when none comes in time.
int next(Reader& r, int milliseconds) {
    int c = peek(r, milliseconds);
    if (c >= 0) ++r.at;
    return c;
}

void send(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Takes the block that starts at the reader, read where it lies; an empty text when it is
// sound. Its data stays valid until the reader next reads the line.
std::string takeBlock(Reader& r, BlockSeen& block) {
    for (;;) {
        block = parseBlock(r.buffer + r.at, r.end - r.at);
        if (block.check != BlockCheck::Short) break;
        if (!fill(r, blockMilliseconds)) return "the line went quiet in the middle of a block";
    }
    r.at += block.size;
    if (block.check == BlockCheck::NumberDamaged) return "a block number was damaged";
    if (block.check == BlockCheck::DataDamaged) return "a block arrived damaged";
    return "";
}

// Blocks are gathered and written a large piece at a time: a write a block costs more than
// the rest of the receive. What waits here is written before any message about the file, so
// that the bytes it reports kept are on disk.
constexpr std::size_t gatherBytes = 256 * 1024;
constexpr double gatherSeconds = 0.5; // a slow line's file still grows while it arrives

struct Incoming {
    int fd = -1;
    std::string name;
    BatchHeader header;
    std::uint64_t written = 0; // on disk
    unsigned char gathered[gatherBytes];
    std::size_t waiting = 0;
    double since = 0;
};

double seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool openIncoming(const BatchHeader& header, Incoming& file) {
    std::string base = receivedFileName(header.name);
    for (int attempt = 0; attempt <= 1000; ++attempt) {
        std::string name = candidateName(base, attempt);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd = fd;
            file.name = name;
            file.header = header;
            file.written = 0;
            file.waiting = 0;
            file.since = seconds();
            return true;
        }
        if (errno != EEXIST) {
            say("cannot make the received " + name + ": " + std::strerror(errno));
            return false;
        }
    }
    say("cannot find a free name for the received " + base);
    return false;
}

// Writes what waits; false (errno set) when the disk takes less than all of it.
bool flushIncoming(Incoming& file) {
    const unsigned char* data = file.gathered;
    std::size_t length = file.waiting;
    file.since = seconds();
    while (length > 0) {
        ssize_t n = write(file.fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            std::memmove(file.gathered, data, length);
            file.waiting = length;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
        file.written += static_cast<std::uint64_t>(n);
    }
    file.waiting = 0;
    return true;
}

bool keep(Incoming& file, const unsigned char* data, std::size_t length) {
    if (file.waiting + length > gatherBytes && !flushIncoming(file)) return false;
    std::memcpy(file.gathered + file.waiting, data, length);
    file.waiting += length;
    if (file.waiting == gatherBytes || seconds() - file.since >= gatherSeconds)
        return flushIncoming(file);
    return true;
}

// Closes a file; true when it arrived whole.
bool closeIncoming(Incoming& file, bool whole) {
    if (file.fd < 0) return whole;
    if (!flushIncoming(file) && whole) {
        say("cannot write the received " + file.name + ": " + std::strerror(errno));
        whole = false;
    }
    if (whole && file.header.modified > 0) {
        timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(file.header.modified), 0}};
        futimens(file.fd, times);
    }
    if (close(file.fd) != 0 && whole) {
        say("cannot write the received " + file.name + ": " + std::strerror(errno));
        whole = false;
    }
    file.fd = -1;
    return whole;
}

// The file being received, put in order should an end signal come.
Incoming* current = nullptr;

void endOnSignal() {
    int sig = endSignalCame();
    if (sig == 0) return;
    if (current != nullptr && current->fd >= 0) closeIncoming(*current, false);
    endAsSignal(sig);
}

// Calls the transfer off: CANs, then, once the sender's stream has stopped, CANs again for a
// sender that only listens at the end of its file.
int cancel(Reader& r, Incoming& file, const std::string& why) {
    send(r.fd, zmodemCancel());
    // The rest of the stream is read away (a sender blocked on a full line never gets to
    // listen) until the line has been quiet for half a second, for a minute at most.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (timespec t = start; t.tv_sec - start.tv_sec < 60 && next(r, 500) >= 0;) {
        r.at = r.end;
        clock_gettime(CLOCK_MONOTONIC, &t);
    }
    send(r.fd, zmodemCancel());
    // A sender at the end of its file throws away what waits before each EOT it repeats, so
    // each repeat gets its own CANs, until it gives up.
    for (int repeats = 0; repeats < 12 && next(r, 3000) >= 0; ++repeats) {
        r.at = r.end;
        send(r.fd, zmodemCancel());
    }
    std::string what = "YMODEM-G transfer cancelled: " + why;
    if (file.fd >= 0) {
        flushIncoming(file);
        what += "; " + file.name + " is incomplete (" + std::to_string(file.written) + " of ";
        what += file.header.haveSize ? std::to_string(file.header.size) : std::string("?");
        what += " bytes kept)";
        closeIncoming(file, false);
    }
    say(what);
    return 1;
}

// A second CAN after a first one: the sender called the transfer off.
bool senderCancelled(Reader& r) {
    return next(r, 1000) == can;
}

} // namespace

std::uint16_t ymodemCrc(const unsigned char* data, std::size_t length) {
    // A byte's table and a second one that carries its entries one byte further, so that
    // two bytes take one step: one step a byte was most of the receive's own time.
    static const auto tables = [] {
        struct Tables {
            std::uint16_t one[256], two[256];
        } t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i << 8;
            for (int bit = 0; bit < 8; ++bit)
                crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
            t.one[i] = static_cast<std::uint16_t>(crc);
        }
        for (unsigned i = 0; i < 256; ++i)
            t.two[i] = static_cast<std::uint16_t>(t.one[i] << 8 ^ t.one[t.one[i] >> 8]);
        return t;
    }();
    unsigned crc = 0;
    std::size_t i = 0;
    for (; i + 2 <= length; i += 2) {
        unsigned x = crc ^ (static_cast<unsigned>(data[i]) << 8 | data[i + 1]);
        crc = tables.two[x >> 8] ^ tables.one[x & 0xff];
    }
    if (i < length) crc = (crc << 8 & 0xffff) ^ tables.one[(crc >> 8 ^ data[i]) & 0xff];
    return static_cast<std::uint16_t>(crc);
}

BlockSeen parseBlock(const unsigned char* bytes, std::size_t available) {
    BlockSeen block;
    block.length = bytes[0] == stx ? 1024 : 128;
    block.size = 3 + block.length + 2;
    if (available < block.size) {
        block.check = BlockCheck::Short;
        return block;
    }
    block.number = bytes[1];
    block.data = bytes + 3;
    unsigned crc = static_cast<unsigned>(bytes[3 + block.length]) << 8 | bytes[4 + block.length];
    if ((bytes[1] ^ bytes[2]) != 0xff)
        block.check = BlockCheck::NumberDamaged;
    else if (ymodemCrc(block.data, block.length) != crc)
        block.check = BlockCheck::DataDamaged;
    else
        block.check = BlockCheck::Sound;
    return block;
}

BatchHeader parseBatchHeader(const unsigned char* data, std::size_t length) {
    BatchHeader header;
    std::size_t at = 0;
    while (at < length && data[at] != 0)
        header.name += static_cast<char>(data[at++]);
    header.endOfBatch = header.name.empty();
    ++at;
    std::uint64_t size = 0;
    std::size_t digits = 0;
    while (at < length && data[at] >= '0' && data[at] <= '9' && digits < 19) {
        size = size * 10 + static_cast<unsigned>(data[at++] - '0');
        ++digits;
    }
    header.haveSize = digits > 0;
    header.size = size;
    if (at < length && data[at] == ' ') {
        ++at;
        std::int64_t modified = 0;
        for (std::size_t n = 0; at < length && data[at] >= '0' && data[at] <= '7' && n < 21; ++n)
            modified = modified * 8 + (data[at++] - '0');
        header.modified = modified;
    }
    return header;
}

std::string receivedFileName(const std::string& name) {
    std::size_t cut = name.find_last_of("/\\");
    std::string last = printableName(cut == std::string::npos ? name : name.substr(cut + 1));
    if (last.empty() || last == "." || last == "..") return "_";
    return last;
}

int receiveYmodemG(int fd) {
    static Reader r;
    r.fd = fd;
    static Incoming file;
    current = &file;
    holdEndSignals(r.waking);
    BlockSeen block;
    bool first = true;
    int asked = 0;
    for (;;) {
        // The header of the next file, asked for until it comes.
        send(fd, "G");
        ++asked;
        int c = -1;
        for (;;) {
            c = peek(r, askMilliseconds);
            if (c == soh || c == stx) break;
            if (c >= 0) ++r.at;
            if (c == can && senderCancelled(r)) return cancel(r, file, "the sender called it off");
            if (c == eot && !first) {
                send(fd, std::string(1, static_cast<char>(ack))); // our ACK was lost; again
                continue;
            }
            if (c < 0) {
                if (asked == askLimit)
                    return cancel(r, file, "no YMODEM sender answered on the line");
                send(fd, "G");
                ++asked;
            }
        }
        std::string fault = takeBlock(r, block);
        if (fault.empty() && block.number != 0) fault = "a file's data came before its name";
        // Before the first header the line may still hold the end of an earlier stream.
        if (!fault.empty() && first && asked < askLimit) {
            r.at = r.end;
            continue;
        }
        if (!fault.empty()) return cancel(r, file, fault);
        BatchHeader header = parseBatchHeader(block.data, block.length);
        if (header.endOfBatch) return 0;
        first = false;
        asked = 0;
        if (!openIncoming(header, file)) return cancel(r, file, "nowhere to put " + header.name);
        send(fd, "G");
        for (int expected = 1;; expected = (expected + 1) & 0xff) {
            c = peek(r, blockMilliseconds);
            if (c == soh || c == stx) {
                fault = takeBlock(r, block);
            } else {
                if (c >= 0) ++r.at;
                if (c == eot) break;
                if (c == can && senderCancelled(r))
                    return cancel(r, file, "the sender called it off");
                return cancel(r, file, c < 0 ? "the line went quiet" : "the stream lost its step");
            }
            if (fault.empty() && block.number != expected) fault = "a block went missing";
            if (!fault.empty()) return cancel(r, file, fault);
            std::size_t length = block.length;
            if (header.haveSize) {
                std::uint64_t left = header.size - file.written - file.waiting;
                if (left < length) length = static_cast<std::size_t>(left);
            }
            if (!keep(file, block.data, length))
                return cancel(r, file,
                              "cannot write the received " + file.name + ": " +
                                  std::strerror(errno));
        }
        send(fd, std::string(1, static_cast<char>(ack)));
        if (header.haveSize && file.written + file.waiting < header.size)
            return cancel(r, file, "the sender ended a file early");
        if (!closeIncoming(file, true)) return cancel(r, file, "a file could not be kept");
    }
}

namespace {

// Waits for the line for up to milliseconds and reads what it has into the emptied buffer.
ssize_t readLine(Reader& r, int milliseconds) {
    r.at = r.end = 0;
    return readMore(r, milliseconds);
}

// Says why the transfer stopped, with the file it was busy with kept as far as it came.
void sayCalledOff(const std::string& why, Incoming& file) {
    std::string what = "YMODEM transfer cancelled: " + why;
    if (file.fd >= 0) {
        flushIncoming(file);
        what += "; " + file.name + " is incomplete (" + std::to_string(file.written) + " of ";
        what += file.header.haveSize ? std::to_string(file.header.size) : std::string("?");
        what += " bytes kept)";
        closeIncoming(file, false);
    }
    say(what);
}

// Does what the receiver decided with the files; a file that cannot be made or written
// calls the transfer off instead of the answer decided. The batch's result once it is over.
int carryOut(YmodemReceiver& rx, YmodemStep& step, Incoming& file) {
    int result = 1;
    for (YmodemEvent& event : step.events) {
        std::string fault;
        switch (event.kind) {
        case YmodemEventKind::FileBegins:
            if (!openIncoming(event.header, file)) fault = "nowhere to put " + event.header.name;
            break;
        case YmodemEventKind::Data:
            if (!keep(file, reinterpret_cast<const unsigned char*>(event.bytes.data()),
                      event.bytes.size()))
                fault = "cannot write the received " + file.name + ": " + std::strerror(errno);
            break;
        case YmodemEventKind::FileEnds:
            if (!closeIncoming(file, true)) fault = "a file could not be kept";
            break;
        case YmodemEventKind::BatchEnds: result = 0; break;
        case YmodemEventKind::Cancelled: sayCalledOff(event.why, file); break;
        }
        if (!fault.empty()) {
            YmodemStep off;
            ymodemCancel(rx, fault, off);
            step.reply = off.reply;
            sayCalledOff(fault, file);
            return 1;
        }
    }
    return result;
}

} // namespace

int receiveYmodem(int fd) {
    static Reader r;
    r.fd = fd;
    static Incoming file;
    current = &file;
    holdEndSignals(r.waking);
    YmodemReceiver rx;
    YmodemStep step;
    ymodemBegin(rx, seconds(), step);
    for (;;) {
        int result = carryOut(rx, step, file);
        send(fd, step.reply);
        if (ymodemFinished(rx)) return result;
        step = YmodemStep{};
        double wait = ymodemDeadline(rx) - seconds();
        int milliseconds = wait <= 0 ? 0 : static_cast<int>(wait * 1000) + 1;
        ssize_t n = readLine(r, milliseconds);
        if (n < 0) {
            ymodemCancel(rx, "the line was closed", step);
            continue;
        }
        ymodemFeed(rx, std::string_view(reinterpret_cast<const char*>(r.buffer), r.end), seconds(),
                   step);
    }
}
