/*
 * Moves bytes, time and file data between a descriptor and the JModem send or receive state
 * machine, which decides what the protocol does next. The job has to be set before the run, since
 * the helpers read it too. Each step the machine returns is acted on first, its line output before
 * its file work, and only then does the loop wait. What ends the wait, bytes or the deadline, is
 * fed back to get the next step. Once the file is open, failures go through one function that
 * reports them and closes it, and end signals are checked between steps and during waits.
 */
#include "standins/engines/jmodem_line.h"

#include "posix/clock.h"
#include "standins/engines/end_signals.h"
#include "standins/engines/jmodem.h"
#include "standins/report/message.h"
#include "standins/report/own_progress.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

JmodemJob job;

// A line that takes no byte for this long is given up.
constexpr double kWriteSeconds = 30;

// The line's descriptor is borrowed and stays open afterwards; the file's is owned here, and -1
// means it is already closed.
struct Loop {
    int fd = -1;
    int file = -1;
    sigset_t waking;
    bool handshake = true;
    std::string failure; // set when the loop itself fails (the line, the file)
    OwnProgress progress;
    double started = 0;
    double nextShow = 0;
};

// Waits until fd is ready for events or until seconds pass; false when the time ran out or
// an end signal came.
bool waitFor(Loop& loop, short events, double seconds) {
    // ppoll refuses a negative time, so a deadline already past becomes a zero wait, which still
    // notices input that is ready.
    if (seconds < 0) seconds = 0;
    pollfd p{loop.fd, events, 0};
    // The fraction becomes nanoseconds: 2.5 gives 2 s and 500000000 ns.
    timespec wait{
        static_cast<time_t>(seconds),
        static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
    // The mask is swapped in only for the wait, as one step with it, so an end signal held until
    // now interrupts the wait instead of slipping in just before it.
    int ready = ppoll(&p, 1, &wait, &loop.waking);
    return ready > 0 && endSignalCame() == 0;
}

// False has two meanings: a line failure, with loop.failure set, or an end signal, with it left
// empty. Callers therefore check for the signal first.
bool writeLine(Loop& loop, const std::string& bytes) {
    std::size_t done = 0;
    double givenUp = now() + kWriteSeconds;
    while (done < bytes.size()) {
        ssize_t n = write(loop.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            // The limit restarts with each byte taken, so a slow line may need more than 30 s for
            // a block as long as it keeps moving.
            givenUp = now() + kWriteSeconds;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            loop.failure = std::string("the line cannot be written: ") + std::strerror(errno);
            return false;
        }
        if (now() >= givenUp) {
            loop.failure = "the line takes no more bytes";
            return false;
        }
        waitFor(loop, POLLOUT, 0.1);
        if (endSignalCame() != 0) return false;
    }
    return true;
}

// Throws away the input waiting on the line, without waiting for more; true when an ACK
// was among it.
bool discardInput(Loop& loop) {
    // The descriptor must be non-blocking here, or the last read would hang. A closed line also
    // ends the loop and is reported by the main loop's next read.
    unsigned char scrap[4096];
    bool ack = false;
    ssize_t n = 0;
    while ((n = read(loop.fd, scrap, sizeof scrap)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            if (scrap[i] == kJmodemAck) ack = true;
    return ack;
}

// Short reads are joined, because the sender takes a short piece as the end of the file. With want
// 512, reads of 300 and 212 give a full piece; 300 and then 0 give 300, the last one.
bool readPiece(int file, std::size_t want, std::string& piece) {
    piece.resize(want);
    std::size_t got = 0;
    while (got < want) {
        ssize_t n = read(file, piece.data() + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    piece.resize(got);
    return true;
}

bool writeFile(int file, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(file, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, yet the caller builds its message from it.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void showProgress(Loop& loop, const JmodemCounts& counts, bool force) {
    double t = now();
    if (!job.progress || (!force && t < loop.nextShow)) return;
    // Moved on even when nothing is shown during the handshake; otherwise the wait loop, which
    // wakes at nextShow, would spin without pausing.
    loop.nextShow = t + 1;
    if (loop.handshake) return; // the stand-in has said what it waits for
    std::string text = progressText(counts.bytes, t - loop.started, job.size) + ", block " +
                       std::to_string(counts.blockSize) + ", " + std::to_string(counts.retries) +
                       (counts.retries == 1 ? " retry" : " retries");
    // The carriage return and the erase to the end of the line let a shorter text replace a longer
    // one.
    sayBlock(("\r" + std::string(messageProgram()) + ": " + text + "\x1b[K").c_str());
    loop.progress.shown = true;
}

// Ends a receive that did not arrive whole. Its file is left to the caller, which removes
// it whatever way the receive ended, a kill included.
void dropFile(Loop& loop) {
    if (loop.file < 0) return;
    close(loop.file);
    loop.file = -1;
}

int fail(Loop& loop, const JmodemCounts& counts, const std::string& why) {
    endOwnProgress(loop.progress);
    std::string text =
        std::string("JModem ") + (job.send ? "send" : "receive") + " cancelled: " + why;
    if (!job.send)
        text += "; " + job.path + " is not kept (" + std::to_string(counts.bytes) +
                (counts.bytes == 1 ? " byte" : " bytes") + " had arrived)";
    dropFile(loop);
    say(text);
    // Only the bare reason goes here, without the prefix or the note about the file.
    if (job.reasonFd >= 0) {
        ssize_t ignored = write(job.reasonFd, why.data(), why.size());
        (void)ignored;
    }
    return 1;
}

// An end signal: the far end is called off, the file put in order, and the stand-in's
// program ends as the signal says.
[[noreturn]] void endBySignal(Loop& loop, const JmodemCounts& counts) {
    int sig = endSignalCame();
    // The longer handshake burst is used in either phase. It is tried once, so a full line cannot
    // delay the ending.
    std::string cans = jmodemCancel(true);
    ssize_t ignored = write(loop.fd, cans.data(), cans.size());
    (void)ignored;
    fail(loop, counts, "ended from outside");
    endAsSignal(sig);
}

} // namespace

void setJmodemJob(const JmodemJob& next) {
    job = next;
}

int runJmodem(int fd) {
    static JmodemSender sender;
    static JmodemReceiver receiver;
    Loop loop;
    loop.fd = fd;
    loop.started = now();
    holdEndSignals(loop.waking);
    // A reference, so messages show the counts as the state machine updates them.
    const JmodemCounts& counts = job.send ? sender.counts : receiver.counts;
    // A receive refuses a name that already exists, a symbolic link included, so it never
    // overwrites anything.
    loop.file = job.send ? open(job.path.c_str(), O_RDONLY | O_CLOEXEC)
                         : open(job.path.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (loop.file < 0) {
        // Saved first, because the write to the line may change errno.
        int error = errno;
        std::string cans = jmodemCancel(true);
        ssize_t ignored = write(fd, cans.data(), cans.size());
        (void)ignored;
        say("cannot " + std::string(job.send ? "open " : "make ") + job.path + ": " +
            std::strerror(error));
        return 1;
    }
    // These flags belong to the open file description, which other descriptors or processes may
    // share, so they are put back after the loop.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    double t = now();
    JmodemStep step = job.send ? jmodemSenderStart(sender, t) : jmodemReceiverStart(receiver, t);
    int result = 1;
    for (;;) {
        if (endSignalCame() != 0) endBySignal(loop, counts);
        if (step.discardBefore) discardInput(loop);
        if (!step.write.empty() && !writeLine(loop, step.write)) {
            if (endSignalCame() != 0) endBySignal(loop, counts);
            result = fail(loop, counts, loop.failure);
            break;
        }
        // The order of the operands matters: the input must be thrown away whenever discardAfter
        // is set, even if an ACK in it is not wanted.
        bool ackWaiting = step.discardAfter && discardInput(loop) && step.keepAck;
        // Counted from the end of the write, so the time spent sending a long block does not use
        // up the wait for its answer.
        double deadline = now() + step.wake;
        if (job.send && !(sender.phase == JmodemPhase::Calling)) loop.handshake = false;
        if (!job.send && receiver.phase != JmodemPhase::Calling) loop.handshake = false;
        if (step.want > 0) {
            std::string piece;
            if (!readPiece(loop.file, step.want, piece)) {
                int error = errno;
                std::string cans = jmodemCancel(false);
                writeLine(loop, cans);
                result =
                    fail(loop, counts, "cannot read " + job.path + ": " + std::strerror(error));
                break;
            }
            step = jmodemSenderChunk(sender, reinterpret_cast<const unsigned char*>(piece.data()),
                                     piece.size(), now());
            continue;
        }
        // The step's answer has already gone out, so a full disk can only be told to the sender
        // with CAN bytes.
        if (!step.data.empty() && !writeFile(loop.file, step.data)) {
            int error = errno;
            writeLine(loop, jmodemCancel(false));
            result = fail(loop, counts, "cannot write " + job.path + ": " + std::strerror(error));
            break;
        }
        if (step.state == JmodemState::Failed) {
            result = fail(loop, counts, step.reason);
            break;
        }
        if (step.state == JmodemState::Done) {
            // Some file systems report a failed write only at close, so a receive counts as whole
            // only once this succeeds. The descriptor is then marked closed, which keeps fail from
            // closing it again.
            if (!job.send && close(loop.file) != 0) {
                loop.file = -1;
                result =
                    fail(loop, counts, "cannot write " + job.path + ": " + std::strerror(errno));
                break;
            }
            if (job.send) close(loop.file);
            loop.file = -1;
            showProgress(loop, counts, true);
            endOwnProgress(loop.progress);
            result = 0;
            break;
        }
        // The far end answered before the input was thrown away. Without handing that ACK on, the
        // sender would wait for an answer that had already come.
        if (ackWaiting) {
            t = now();
            step = jmodemSenderBytes(sender, &kJmodemAck, 1, t);
            continue;
        }
        // The next bytes, or the end of the wait.
        for (;;) {
            showProgress(loop, counts, false);
            double left = deadline - now();
            double untilShow = loop.nextShow - now();
            // Wakes at whichever comes first: with 4.9 s left and the display due in 1 s, it waits
            // 1 s, shows, then waits out the rest. Without a progress line nextShow never
            // advances, so only the deadline counts.
            bool ready =
                waitFor(loop, POLLIN, left < untilShow || !job.progress ? left : untilShow);
            if (endSignalCame() != 0) endBySignal(loop, counts);
            if (ready) {
                unsigned char bytes[65536];
                ssize_t n = read(fd, bytes, sizeof bytes);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (n <= 0) {
                    // A made-up failed step sends a closed line through the same failure path as
                    // the machine's own failures.
                    step = JmodemStep{};
                    step.state = JmodemState::Failed;
                    step.reason = "the line was closed";
                    break;
                }
                t = now();
                step = job.send
                           ? jmodemSenderBytes(sender, bytes, static_cast<std::size_t>(n), t)
                           : jmodemReceiverBytes(receiver, bytes, static_cast<std::size_t>(n), t);
                break;
            }
            // A wait that ended early for the display goes round again; the machine hears of time
            // only once its full wait is over.
            if (now() >= deadline) {
                t = now();
                step = job.send ? jmodemSenderTime(sender, t) : jmodemReceiverTime(receiver, t);
                break;
            }
        }
    }
    if (flags >= 0) fcntl(fd, F_SETFL, flags);
    return result;
}
