/*
 * Runs the JModem protocol as two state machines, a sender and a receiver, that touch neither
 * line, file nor clock. The caller reports received bytes, file chunks and time-outs, and gets
 * back a JmodemStep that says what to write, discard, read or store and how long to wait. Both
 * sides call with NAKs until answered. The sender then pauses, asks for a chunk, sends it as a
 * block and waits for its ACK; the receiver checks and acknowledges blocks or has them sent again.
 * The start function must come first, since it resets the state that the later calls share.
 */
#include "standins/engines/jmodem.h"

namespace {

// Marks a run in compressed data: this byte, a two-byte count with the low byte first, then the
// repeated byte.
constexpr unsigned char kToken = 0xBB;
constexpr double kCallSeconds = 1;    // how often the handshake calls until answered
constexpr double kPauseSeconds = 0.2; // after the handshake: a crossed answer arrives first
constexpr double kQuietSeconds = 0.3; // the line counts as quiet after this long
constexpr double kPartSeconds = 2;    // a block cut off: refused after this long
constexpr int kTransmissions = 10;    // of one block by the sender
constexpr int kBadInRow = 10;         // blocks refused in a row by the receiver
constexpr int kSilences = 4;          // time-outs in a row before a receiver gives up
constexpr std::size_t kKeptBytes = 2 * kJmodemLongestBlock;

std::string byte(unsigned char c) {
    return std::string(1, static_cast<char>(c));
}

// The handshake's call: a NAK, again in a second unless answered.
JmodemStep call() {
    JmodemStep step;
    step.write = byte(kJmodemNak);
    step.wake = kCallSeconds;
    return step;
}

// Closes the state machine of either side, which is why it takes the phase and not a sender or
// receiver. The step carries the cancel bytes, so the other end learns of the failure too.
JmodemStep failed(JmodemPhase& phase, const std::string& reason, bool handshake) {
    JmodemStep step;
    step.state = JmodemState::Failed;
    step.reason = reason;
    step.write = jmodemCancel(handshake);
    phase = JmodemPhase::Over;
    return step;
}

const unsigned char* bytesOf(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Asks the caller for s.size bytes of the file; the answer comes back through jmodemSenderChunk.
// Old input is dropped first, so that a late answer is not taken for the new block's.
JmodemStep wantChunk(JmodemSender& s) {
    JmodemStep step;
    step.discardBefore = true;
    step.want = s.size;
    s.phase = JmodemPhase::Reading;
    return step;
}

// What came while the block was being sent is thrown away, as the original does: a NAK
// then is stale. An ACK is not: a fast line may answer before the write returns.
JmodemStep transmit(JmodemSender& s) {
    JmodemStep step;
    step.write = s.block;
    step.discardAfter = true;
    step.keepAck = true;
    step.wake = kJmodemTimeout;
    return step;
}

JmodemStep resend(JmodemSender& s, bool afterSilence) {
    // The first sending counts as one, set in jmodemSenderChunk, so a block goes out at most ten
    // times and the next NAK or time-out fails.
    if (s.transmissions >= kTransmissions)
        return failed(s.phase,
                      "block " + std::to_string(s.counts.blocks + 1) + " was not acknowledged in " +
                          std::to_string(kTransmissions) + " tries",
                      false);
    ++s.transmissions;
    ++s.counts.retries;
    if (afterSilence) s.resentAfterSilence = true;
    return transmit(s);
}

JmodemStep acknowledged(JmodemSender& s, double now) {
    s.counts.bytes += static_cast<std::int64_t>(s.counts.blockSize);
    ++s.counts.blocks;
    if (s.last) {
        JmodemStep step;
        step.state = JmodemState::Done;
        s.phase = JmodemPhase::Over;
        return step;
    }
    // Sizes follow the line's quality: a block accepted at its first sending makes the next one
    // larger by kJmodemFirstSize, and one that had to be repeated halves it, for example 2048 to
    // 1024, within the two limits.
    if (s.transmissions == 1)
        s.size = s.size + kJmodemFirstSize > kJmodemLargestSize ? kJmodemLargestSize
                                                                : s.size + kJmodemFirstSize;
    else
        s.size = s.size / 2 < kJmodemSmallestSize ? kJmodemSmallestSize : s.size / 2;
    s.number = (s.number + 1) & 0xff;
    // A copy sent again after a silence may be answered too: its answer is waited out, so
    // that it is not taken for the next block's.
    if (s.resentAfterSilence) {
        s.phase = JmodemPhase::Settling;
        s.settleUntil = now + kQuietSeconds;
        JmodemStep step;
        step.wake = kQuietSeconds;
        return step;
    }
    return wantChunk(s);
}

// An empty answer means the receiver's ACK ended the handshake; otherwise its NAK did and an ACK
// goes back. Input is discarded after the write, so leftover calls do not count as answers to the
// first block.
JmodemStep handshakeDone(JmodemSender& s, double now, const std::string& answer) {
    JmodemStep step;
    step.write = answer;
    step.discardBefore = answer.empty();
    step.discardAfter = true;
    step.wake = kPauseSeconds;
    s.phase = JmodemPhase::Pausing;
    s.settleUntil = now + kPauseSeconds;
    return step;
}

bool allNaks(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) != kJmodemNak) return false;
    return !text.empty();
}

// Drops the oldest bytes, so that noise cannot make the buffer grow without end.
void keepTail(std::string& buffer) {
    if (buffer.size() > kKeptBytes) buffer.erase(0, buffer.size() - kKeptBytes);
}

// With purge, the NAK is held back until the line has been quiet for 0.3 seconds and
// jmodemReceiverTime sends it. Without purge the silence has already passed, so it goes out now.
// The tenth refusal in a row ends the transfer; a good block sets the count back to zero.
JmodemStep refuse(JmodemReceiver& r, double now, bool purge) {
    ++r.badInRow;
    ++r.counts.retries;
    r.buffer.clear();
    if (r.badInRow >= kBadInRow)
        return failed(r.phase, std::to_string(kBadInRow) + " blocks in a row arrived damaged",
                      false);
    JmodemStep step;
    if (purge) {
        // The rest of what was sent is let go by first, so that the block sent again is
        // read from its start.
        r.phase = JmodemPhase::Purging;
        r.purgeUntil = now + kQuietSeconds;
        step.wake = kQuietSeconds;
    } else {
        r.phase = JmodemPhase::Blocks;
        step.write = byte(kJmodemNak);
        step.wake = kJmodemTimeout;
    }
    return step;
}

// Chooses the wait by what is left over: nothing means a full time-out, leftover handshake calls a
// short one, and a partial block two seconds for its rest.
double receiverWake(const JmodemReceiver& r) {
    if (r.buffer.empty()) return kJmodemTimeout;
    if (!r.accepted && allNaks(r.buffer)) return kQuietSeconds;
    return kPartSeconds;
}

// Takes the blocks the buffer holds; step gathers the answers and the data.
void takeBlocks(JmodemReceiver& r, double now, JmodemStep& step) {
    while (r.phase == JmodemPhase::Blocks && !r.buffer.empty()) {
        const unsigned char* b = bytesOf(r.buffer);
        std::size_t n = r.buffer.size();
        if (n >= 3 && b[0] == kJmodemCan && b[1] == kJmodemCan && b[2] == kJmodemCan) {
            JmodemStep end = failed(r.phase, "the sender called the transfer off", false);
            step.write += end.write;
            step.state = end.state;
            step.reason = end.reason;
            return;
        }
        // Before the first block an answer may have crossed the handshake: the block may
        // start after it.
        std::size_t candidates = 1;
        // Up to three leading ACKs or NAKs may be skipped, which gives starts 0 to 3. Start 0 is
        // still tried, since such a byte can also be the low half of a block's length.
        if (!r.accepted)
            while (candidates < 4 && candidates <= n &&
                   (b[candidates - 1] == kJmodemAck || b[candidates - 1] == kJmodemNak))
                ++candidates;
        bool waiting = false;
        std::size_t at = 0;
        JmodemBlockSeen block;
        bool found = false;
        for (std::size_t c = 0; c < candidates && c < n && !found; ++c) {
            JmodemBlockSeen seen = parseJmodemBlock(b + c, n - c);
            if (seen.check == JmodemBlockCheck::Short) waiting = true;
            // The previous number is wanted as well: if our ACK was lost, the sender repeats that
            // block. A sound block with another number is refused like a damaged one.
            bool wanted = seen.number == r.expected || (r.accepted && seen.number == r.lastNumber);
            if (seen.check == JmodemBlockCheck::Sound && wanted) {
                found = true;
                block = seen;
                at = c;
            }
        }
        // A start that is merely incomplete may still become a block, so the buffer is kept until
        // more bytes or a time-out come.
        if (!found && waiting) return;
        if (!found) {
            JmodemStep refused = refuse(r, now, true);
            step.write += refused.write;
            step.wake = refused.wake;
            step.state = refused.state;
            step.reason = refused.reason;
            return;
        }
        bool repeat = r.accepted && block.number == r.lastNumber && block.number != r.expected;
        std::string data;
        if (!repeat) {
            if (block.type & kJmodemCompressed) {
                // A block can pass its check and still not expand. This is tested before the ACK
                // is added, because the sender does not repeat a block once it is acknowledged.
                if (!jmodemExpand(block.data, block.length, kJmodemExpandLimit, data)) {
                    JmodemStep refused = refuse(r, now, true);
                    step.write += refused.write;
                    step.wake = refused.wake;
                    step.state = refused.state;
                    step.reason = refused.reason;
                    return;
                }
            } else {
                data.assign(reinterpret_cast<const char*>(block.data), block.length);
            }
        }
        step.write += byte(kJmodemAck);
        r.buffer.erase(0, at + block.size);
        r.badInRow = 0;
        // A repeated block gets its ACK again but its data is not handed out twice.
        if (repeat) continue;
        step.data += data;
        r.counts.bytes += static_cast<std::int64_t>(data.size());
        r.counts.blockSize = data.size();
        ++r.counts.blocks;
        r.accepted = true;
        r.lastNumber = block.number;
        r.expected = (block.number + 1) & 0xff;
        // Remembers that the last block was not an end block, for the message jmodemReceiverTime
        // gives when the line goes quiet.
        r.boundary = !(block.type & kJmodemEnd);
        if (block.type & kJmodemEnd) {
            step.state = JmodemState::Done;
            r.phase = JmodemPhase::Over;
            return;
        }
    }
}

} // namespace

// Adds each byte and rotates the 16-bit sum left by the number of bytes still to go, this one
// included, modulo 8. For the bytes 1, 2: 1 rotated by 2 is 4, plus 2 is 6, rotated by 1 is 12.
// The result thus depends on the length and the order as well as on the values.
std::uint16_t jmodemCheck(const unsigned char* bytes, std::size_t length) {
    unsigned sum = 0;
    for (std::size_t k = 0; k < length; ++k) {
        sum = (sum + bytes[k]) & 0xffff;
        unsigned turn = static_cast<unsigned>((length - k) & 7);
        if (turn != 0) sum = ((sum << turn) | (sum >> (16 - turn))) & 0xffff;
    }
    return static_cast<std::uint16_t>(sum);
}

std::string jmodemCompress(const unsigned char* data, std::size_t length) {
    std::string out;
    out.reserve(length + 16);
    std::size_t i = 0;
    while (i < length) {
        unsigned char c = data[i];
        // The token byte is written as a run even when it stands alone (BB 01 00 BB), or
        // jmodemExpand would take it for the start of one. "AAAAA" becomes BB 05 00 41. A pair
        // grows from two bytes to four, which jmodemBlock allows for by comparing sizes.
        if (c == kToken || (i + 1 < length && data[i + 1] == c)) {
            std::size_t run = 1;
            // The count has two bytes, so a longer run is split at 65535.
            while (i + run < length && data[i + run] == c && run < 0xffff)
                ++run;
            out += static_cast<char>(kToken);
            out += static_cast<char>(run & 0xff);
            out += static_cast<char>(run >> 8);
            out += static_cast<char>(c);
            i += run;
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

// Undoes jmodemCompress and fails on a run cut short or on output beyond limit. After a failure
// out may hold part of the data.
bool jmodemExpand(const unsigned char* data, std::size_t length, std::size_t limit,
                  std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < length) {
        if (data[i] != kToken) {
            if (out.size() >= limit) return false;
            out += static_cast<char>(data[i++]);
            continue;
        }
        if (length - i < 4) return false;
        std::size_t count = data[i + 1] | static_cast<std::size_t>(data[i + 2]) << 8;
        // out never exceeds limit, so the subtraction cannot wrap, and the test comes before the
        // run is written.
        if (count > limit - out.size()) return false;
        out.append(count, static_cast<char>(data[i + 3]));
        i += 4;
    }
    return true;
}

std::string jmodemBlock(int number, const unsigned char* data, std::size_t length, bool last) {
    std::string packed = jmodemCompress(data, length);
    bool compressed = packed.size() < length;
    std::string body =
        compressed ? packed : std::string(reinterpret_cast<const char*>(data), length);
    // Six bytes surround the body: length (2), type, number and check (2). The length counts all
    // of them, so 100 plain bytes make a block of 106, starting 6A 00.
    std::size_t total = body.size() + 6;
    int type = (last ? kJmodemEnd : kJmodemNormal) | (compressed ? kJmodemCompressed : 0);
    std::string block;
    block.reserve(total);
    block += static_cast<char>(total & 0xff);
    block += static_cast<char>(total >> 8);
    block += static_cast<char>(type);
    block += static_cast<char>(number & 0xff);
    block += body;
    // The check covers everything before it, the length bytes included.
    std::uint16_t check = jmodemCheck(bytesOf(block), block.size());
    block += static_cast<char>(check & 0xff);
    block += static_cast<char>(check >> 8);
    return block;
}

JmodemBlockSeen parseJmodemBlock(const unsigned char* bytes, std::size_t available) {
    JmodemBlockSeen block;
    if (available < 2) return block;
    std::size_t total = bytes[0] | static_cast<std::size_t>(bytes[1]) << 8;
    // An impossible length is reported at once, so that the receiver does not wait for bytes that
    // will not come. The lower limit also keeps total - 6 from wrapping.
    if (total < 6 || total > kJmodemLongestBlock) {
        block.check = JmodemBlockCheck::Unbelievable;
        return block;
    }
    block.size = total;
    if (available < total) return block;
    block.type = bytes[2];
    block.number = bytes[3];
    // Points into the caller's buffer and holds only until that changes; takeBlocks copies the
    // data before it erases the block.
    block.data = bytes + 4;
    block.length = total - 6;
    unsigned check = bytes[total - 2] | static_cast<unsigned>(bytes[total - 1]) << 8;
    block.check = jmodemCheck(bytes, total - 2) == check ? JmodemBlockCheck::Sound
                                                         : JmodemBlockCheck::Damaged;
    return block;
}

std::string jmodemCancel(bool handshake) {
    return std::string(handshake ? 8 : 6, static_cast<char>(kJmodemCan));
}

JmodemStep jmodemSenderStart(JmodemSender& s, double) {
    s = JmodemSender{};
    JmodemStep step = call();
    step.discardBefore = true;
    return step;
}

// Acts on the first byte that means something in the current phase and ignores those after it in
// the same call.
JmodemStep jmodemSenderBytes(JmodemSender& s, const unsigned char* bytes, std::size_t length,
                             double now) {
    JmodemStep step;
    switch (s.phase) {
    case JmodemPhase::Calling:
        for (std::size_t i = 0; i < length; ++i) {
            if (bytes[i] == kJmodemAck) return handshakeDone(s, now, "");
            // The receiver is calling too, so its NAK is answered with an ACK and the handshake
            // counts as done.
            if (bytes[i] == kJmodemNak) return handshakeDone(s, now, byte(kJmodemAck));
            if (bytes[i] == kJmodemCan)
                return failed(s.phase, "the receiver called the transfer off", true);
        }
        return call(); // a stray byte is answered at once
    case JmodemPhase::Answer:
        for (std::size_t i = 0; i < length; ++i) {
            if (bytes[i] == kJmodemAck) return acknowledged(s, now);
            // A zero byte is treated like a NAK.
            if (bytes[i] == kJmodemNak || bytes[i] == 0) return resend(s, false);
            if (bytes[i] == kJmodemCan)
                return failed(s.phase, "the receiver called the transfer off", false);
        }
        step.wake = kJmodemTimeout; // noise: the wait starts again
        return step;
    case JmodemPhase::Settling:
        // Each arrival starts the quiet time again, unlike in the pause below, which keeps its end
        // whatever comes.
        s.settleUntil = now + kQuietSeconds;
        step.wake = kQuietSeconds;
        return step;
    case JmodemPhase::Pausing:
        step.wake = s.settleUntil > now ? s.settleUntil - now : 0;
        return step;
    case JmodemPhase::Reading: step.want = s.size; return step;
    default: return step;
    }
}

JmodemStep jmodemSenderChunk(JmodemSender& s, const unsigned char* data, std::size_t length,
                             double) {
    // A chunk shorter than asked for means the end of the file, so the caller must not return less
    // before that. When the file ends exactly with a chunk, the next one has length 0 and becomes
    // an empty end block of six bytes.
    s.last = length < s.size;
    s.block = jmodemBlock(s.number, data, length, s.last);
    s.transmissions = 1;
    s.resentAfterSilence = false;
    s.counts.blockSize = length;
    s.phase = JmodemPhase::Answer;
    return transmit(s);
}

// A time-out means something different in each phase: call again, go on to the next chunk, or send
// the unanswered block again.
JmodemStep jmodemSenderTime(JmodemSender& s, double) {
    JmodemStep step;
    switch (s.phase) {
    case JmodemPhase::Calling: return call();
    case JmodemPhase::Pausing:
    case JmodemPhase::Settling: return wantChunk(s);
    case JmodemPhase::Answer: return resend(s, true);
    case JmodemPhase::Reading: step.want = s.size; return step;
    default: return step;
    }
}

JmodemStep jmodemReceiverStart(JmodemReceiver& r, double) {
    r = JmodemReceiver{};
    JmodemStep step = call();
    step.discardBefore = true;
    return step;
}

JmodemStep jmodemReceiverBytes(JmodemReceiver& r, const unsigned char* bytes, std::size_t length,
                               double now) {
    JmodemStep step;
    if (length > 0) r.silences = 0;
    if (r.phase == JmodemPhase::Calling) {
        std::size_t i = 0;
        // Stops at the first answer. What came before it is dropped as noise, and what follows
        // goes into the buffer as the start of a block.
        for (; i < length && r.phase == JmodemPhase::Calling; ++i) {
            if (bytes[i] == kJmodemCan)
                return failed(r.phase, "the sender called the transfer off", true);
            if (bytes[i] == kJmodemAck || bytes[i] == kJmodemNak) {
                if (bytes[i] == kJmodemNak) step.write = byte(kJmodemAck);
                r.phase = JmodemPhase::Blocks;
                r.buffer.clear();
            } else {
                r.buffer += static_cast<char>(bytes[i]);
            }
        }
        r.buffer.append(reinterpret_cast<const char*>(bytes + i), length - i);
        if (r.phase == JmodemPhase::Calling) {
            // The sender may take the handshake for done while its answer was lost: its
            // first block then comes while this side still calls.
            JmodemBlockSeen seen = parseJmodemBlock(bytesOf(r.buffer), r.buffer.size());
            if (seen.check == JmodemBlockCheck::Sound && seen.number == 1) {
                r.phase = JmodemPhase::Blocks;
            } else {
                // A block that is still short is kept to be completed by later bytes; otherwise
                // the buffer starts afresh.
                if (seen.check != JmodemBlockCheck::Short) r.buffer.clear();
                keepTail(r.buffer);
                step.wake = kCallSeconds;
                return step;
            }
        }
    } else if (r.phase == JmodemPhase::Purging) {
        // These bytes belong to the refused block: they are dropped, and the NAK waits for a fresh
        // quiet period.
        r.purgeUntil = now + kQuietSeconds;
        step.wake = kQuietSeconds;
        return step;
    } else if (r.phase == JmodemPhase::Blocks) {
        r.buffer.append(reinterpret_cast<const char*>(bytes), length);
    } else {
        return step;
    }
    takeBlocks(r, now, step);
    // Set only while blocks are still being taken; after a refusal the wait chosen by refuse has
    // to stand.
    if (step.state == JmodemState::Running && r.phase == JmodemPhase::Blocks) {
        keepTail(r.buffer);
        step.wake = receiverWake(r);
    }
    return step;
}

JmodemStep jmodemReceiverTime(JmodemReceiver& r, double now) {
    JmodemStep step;
    switch (r.phase) {
    case JmodemPhase::Calling: return call();
    case JmodemPhase::Purging:
        r.phase = JmodemPhase::Blocks;
        step.write = byte(kJmodemNak);
        step.wake = kJmodemTimeout;
        return step;
    case JmodemPhase::Blocks:
        if (r.buffer.empty()) {
            // The first three silences only wait again, without a NAK, and the fourth gives up.
            // Received bytes reset the count.
            if (++r.silences < kSilences) {
                step.wake = kJmodemTimeout;
                return step;
            }
            std::string why = "the line went quiet";
            if (r.accepted && r.boundary)
                why += " after " + std::to_string(r.counts.bytes) +
                       " bytes in full blocks (an original JMODEM sender stops without an "
                       "end-of-file block when a file ends on a block boundary)";
            return failed(r.phase, why, false);
        }
        if (!r.accepted && allNaks(r.buffer)) {
            // The sender still calls: this side's answer was lost.
            r.buffer.clear();
            step.write = byte(kJmodemAck);
            step.wake = kJmodemTimeout;
            return step;
        }
        // Part of a block is left and nothing more came, so the NAK can go out without purging.
        return refuse(r, now, false);
    default: return step;
    }
}
