/*
 * Tests the JMODEM engine from its smallest parts up to whole transfers: the check word, blocks,
 * compression, then sender and receiver together. The two state machines do no reading, writing or
 * waiting themselves; each call returns a step saying what to write, what to discard and when to
 * be woken. The transfer function carries those steps out between two strings under a simulated
 * clock, which is why 30 seconds of waiting cost no real time and a fault can be placed on an
 * exact write. The last tests call one machine directly, to see its single answers.
 */
#include "standins/engines/jmodem.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Bytes are taken as unsigned so that those above 7F print as two digits. Two digits, a space and
// the closing null just fill piece.
std::string hex(const std::string& text) {
    std::string out;
    char piece[4];
    for (unsigned char c : text) {
        std::snprintf(piece, sizeof piece, "%02X ", c);
        out += piece;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// Expects two digits and one space for each byte, so it moves on by three: "07 00" is read at 0
// and 3. Empty text gives an empty string.
std::string unhex(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size() + 1; i += 3)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// Borrows the string's storage. A temporary may be passed only where the pointer is used up within
// the same full expression.
const unsigned char* bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// A fixed generator, so the same length and seed give the same bytes in every run. The output
// comes from bits 16 to 23, since the lowest bits of such a generator repeat quickly.
std::string pattern(std::size_t length, unsigned seed) {
    std::string out(length, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return out;
}

// The two state machines joined by a line that passes bytes at once, with a clock that
// jumps to the next wake. fault sees each write and may change it (the sender's: true).
struct Line {
    // What the receiver handed over as file data, in order; compared with the file afterwards.
    std::string received;
    // Both states stay Running until a step ends that side, and the loop in transfer stops when
    // both have ended.
    JmodemState senderState = JmodemState::Running;
    JmodemState receiverState = JmodemState::Running;
    std::string senderReason, receiverReason;
    JmodemCounts sent, got;
    std::vector<std::string> blocks; // as the sender wrote them
    double seconds = 0;
};

using Fault = std::function<void(bool fromSender, std::string& bytes)>;

// A receiverStart above zero lets the sender call alone for that long. What it writes meanwhile
// waits in the receiver's inbox.
Line transfer(const std::string& file, const Fault& fault = nullptr, double receiverStart = 0) {
    Line run;
    JmodemSender s;
    JmodemReceiver r;
    std::string toSender, toReceiver;
    double now = 0, senderWake = 0, receiverWake = receiverStart;
    std::size_t offset = 0;
    bool receiverStarted = false;
    // Carries out one step of either side. The order matters: old input is dropped before the
    // write, the write reaches the other side, and only then is later input dropped and the next
    // wake set, counted from at.
    auto apply = [&](bool fromSender, JmodemStep step, double at) {
        for (;;) {
            std::string& inbox = fromSender ? toSender : toReceiver;
            if (step.discardBefore) inbox.clear();
            std::string write = step.write;
            // Recorded before the fault can touch it. One-byte writes are control bytes and are
            // left out.
            if (fromSender && !write.empty() && write.size() > 1) run.blocks.push_back(write);
            if (fault) fault(fromSender, write);
            (fromSender ? toReceiver : toSender) += write;
            if (step.discardAfter) {
                // An ACK already in the inbox can outlive the discard: "\xf9\x06" becomes a lone
                // "\x06", while noise alone becomes nothing.
                bool ack = step.keepAck && inbox.find('\x06') != std::string::npos;
                inbox = ack ? "\x06" : "";
            }
            (fromSender ? senderWake : receiverWake) = at + step.wake;
            if (fromSender) {
                if (step.state != JmodemState::Running) run.senderState = step.state;
                run.senderReason += step.reason;
            } else {
                run.received += step.data;
                if (step.state != JmodemState::Running) run.receiverState = step.state;
                run.receiverReason += step.reason;
            }
            // Only the sender asks for file bytes. Its chunk yields a further step, carried out at
            // once in the next turn of this loop.
            if (!fromSender || step.want == 0) return;
            // At the end of the file this is less than was asked for, down to zero, which is how
            // the sender learns that the file is over. With 1840 bytes left and 5632 wanted, it
            // gets 1840.
            std::size_t take = std::min(step.want, file.size() - offset);
            step = jmodemSenderChunk(s, bytes(file) + offset, take, at);
            offset += take;
        }
    };
    apply(true, jmodemSenderStart(s, 0), 0);
    // The bound turns two machines that wait on each other for good into a failed state check
    // instead of a hanging test.
    for (int i = 0; i < 200000; ++i) {
        bool senderOn = run.senderState == JmodemState::Running;
        bool receiverOn = run.receiverState == JmodemState::Running;
        if (!senderOn && !receiverOn) break;
        if (!receiverStarted && now >= receiverStart) {
            receiverStarted = true;
            apply(false, jmodemReceiverStart(r, now), now);
            continue;
        }
        if (receiverStarted && receiverOn && !toReceiver.empty()) {
            std::string in;
            // Emptied before the call, because the step that comes back may clear the inbox or
            // keep an ACK in it.
            in.swap(toReceiver);
            apply(false, jmodemReceiverBytes(r, bytes(in), in.size(), now), now);
            continue;
        }
        if (senderOn && !toSender.empty()) {
            std::string in;
            in.swap(toSender);
            apply(true, jmodemSenderBytes(s, bytes(in), in.size(), now), now);
            continue;
        }
        // Bytes left here belong to a side that has ended and would not be read. A receiver that
        // has not started keeps its own.
        toSender.clear();
        if (receiverStarted) toReceiver.clear();
        // The clock moves only when no running side has input, and then straight to the nearest
        // wake or to the receiver's start.
        double next = 1e18;
        if (senderOn) next = senderWake;
        if (!receiverStarted)
            next = std::min(next, receiverStart);
        else if (receiverOn)
            next = std::min(next, receiverWake);
        // A wake that is already past must not turn the clock back.
        now = std::max(now, next);
        if (!receiverStarted && now >= receiverStart) continue;
        // When both are due the sender goes first; the receiver gets its turn in a later round at
        // the same time.
        if (senderOn && now >= senderWake)
            apply(true, jmodemSenderTime(s, now), now);
        else if (receiverOn)
            apply(false, jmodemReceiverTime(r, now), now);
    }
    run.sent = s.counts;
    run.got = r.counts;
    run.seconds = now;
    return run;
}

} // namespace

// The covered bytes are the whole block except the check word. The word goes out low byte first:
// 0x818D for V1 appears on the wire as 8D 81 in the next test.
TEST(StandinJmodem, CheckWordVectors) {
    struct Case {
        const char* name;
        const char* covered;
        unsigned check;
    } const cases[] = {
        {"V1 EOF block 1, data A", "07 00 04 01 41", 0x818D},
        {"V2 normal block 1, 123456789", "0F 00 01 01 31 32 33 34 35 36 37 38 39", 0xD69E},
        {"V3 block 1, 512 zeros compressed", "0A 00 03 01 BB 00 02 00", 0x0C74},
        {"V4 EOF+compressed block 2", "11 00 06 02 BB 0B 00 20 34 37 87 EF FF 3A 23", 0x8974},
        {"V5 bare bytes", "31 32 33 34 35 36 37 38 39", 0xDE99},
    };
    for (const Case& c : cases) {
        std::string covered = unhex(c.covered);
        EXPECT_EQ(jmodemCheck(bytes(covered), covered.size()), c.check) << c.name;
    }
    // No bytes give 0, and a null pointer is accepted with a length of zero.
    EXPECT_EQ(jmodemCheck(nullptr, 0), 0);
}

// The length comes first, low byte first, and counts the whole block: V1 is 2 for the length, 1
// for the type, 1 for the number, 1 of data and 2 of check, so 07 00. In V3, BB 00 02 00 is the
// sentinel, the count 0x0200, which is 512, and the repeated byte.
TEST(StandinJmodem, BlocksBuiltAndReadAsTheVectorsShow) {
    struct Case {
        const char* name;
        int number;
        std::string data;
        bool last;
        const char* wire;
    } const cases[] = {
        {"V1", 1, "A", true, "07 00 04 01 41 8D 81"},
        {"V2", 1, "123456789", false, "0F 00 01 01 31 32 33 34 35 36 37 38 39 9E D6"},
        {"V3", 1, std::string(512, '\0'), false, "0A 00 03 01 BB 00 02 00 74 0C"},
        {"V4", 2, unhex("20 20 20 20 20 20 20 20 20 20 20 34 37 87 EF FF 3A 23"), true,
         "11 00 06 02 BB 0B 00 20 34 37 87 EF FF 3A 23 74 89"},
        {"empty end of file", 3, "", true, nullptr},
        {"worked example 2 goes raw", 4, unhex("BB 00 BB AF EF BB 00 AE EF"), false,
         "0F 00 01 04 BB 00 BB AF EF BB 00 AE EF"},
    };
    for (const Case& c : cases) {
        std::string block = jmodemBlock(c.number, bytes(c.data), c.data.size(), c.last);
        // Only as many bytes as the row gives are compared. Example 2 leaves out its check word,
        // and the empty end block has no wire bytes to compare.
        if (c.wire != nullptr) {
            std::string wire = unhex(c.wire);
            EXPECT_EQ(hex(block.substr(0, wire.size())), hex(wire)) << c.name;
        }
        // The first two bytes must equal the real size; a block too short to be one yields 0 and
        // fails.
        EXPECT_EQ(block.size() >= 6 ? (block[0] & 0xff) | (block[1] & 0xff) << 8 : 0,
                  static_cast<int>(block.size()))
            << c.name;
        JmodemBlockSeen seen = parseJmodemBlock(bytes(block), block.size());
        ASSERT_EQ(seen.check, JmodemBlockCheck::Sound) << c.name;
        EXPECT_EQ(seen.number, c.number) << c.name;
        EXPECT_EQ(seen.size, block.size()) << c.name;
        EXPECT_EQ((seen.type & kJmodemEnd) != 0, c.last) << c.name;
        std::string data(reinterpret_cast<const char*>(seen.data), seen.length);
        // At this point data still holds the packed bytes, so jmodemExpand has to replace its
        // output string and not add to it.
        if (seen.type & kJmodemCompressed) {
            ASSERT_TRUE(jmodemExpand(seen.data, seen.length, kJmodemExpandLimit, data)) << c.name;
        }
        EXPECT_EQ(data, c.data) << c.name;
    }
    // The empty end of the file is the shortest block there is.
    EXPECT_EQ(jmodemBlock(3, nullptr, 0, true).size(), 6u);
}

// Short means that more bytes may still complete the block, Unbelievable that its length cannot be
// right. 01 24 is 0x2401, 9217, one over the limit. Two CANs, hex 18, make 0x1818, 6168, which
// lies within it, so the parser only asks for more and the receiver has to recognise the cancel
// itself.
TEST(StandinJmodem, BlocksThatAreNotWhole) {
    std::string sound = unhex("07 00 04 01 41 8D 81");
    std::string damaged = sound;
    damaged[4] = 'B';
    struct Case {
        const char* name;
        std::string bytes;
        JmodemBlockCheck check;
    } const cases[] = {
        {"one byte", sound.substr(0, 1), JmodemBlockCheck::Short},
        {"all but the last", sound.substr(0, 6), JmodemBlockCheck::Short},
        {"sound, the next behind it", sound + "\x07", JmodemBlockCheck::Sound},
        {"a data byte changed", damaged, JmodemBlockCheck::Damaged},
        {"a length under 6", unhex("05 00 04 01 41 8D 81"), JmodemBlockCheck::Unbelievable},
        {"a length over 9216", unhex("01 24 04 01"), JmodemBlockCheck::Unbelievable},
        {"a CAN burst read as a length is short", jmodemCancel(false), JmodemBlockCheck::Short},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseJmodemBlock(bytes(c.bytes), c.bytes.size()).check, c.check) << c.name;
    // The longest block the original takes is believed.
    EXPECT_EQ(parseJmodemBlock(bytes(unhex("00 24")), 2).size, 9216u);
}

// A token is BB, a count of two bytes, low first, and the byte to repeat. A BB in the data has to
// become a token itself, with count 1 when it stands alone. Packing can lengthen data: the pair 61
// 61 takes two bytes and becomes four.
TEST(StandinJmodem, CompressionBothWays) {
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    } const cases[] = {
        {"worked example 1", "20 20 20 20 20 20 20 20 20 20 20 34 37 87 EF FF 3A 23",
         "BB 0B 00 20 34 37 87 EF FF 3A 23"},
        {"worked example 2", "BB 00 BB AF EF BB 00 AE EF",
         "BB 01 00 BB 00 BB 01 00 BB AF EF BB 01 00 BB 00 AE EF"},
        {"a pair", "61 61 62", "BB 02 00 61 62"},
        {"a lone sentinel last", "41 BB", "41 BB 01 00 BB"},
        {"nothing to pack", "41 42 43", "41 42 43"},
    };
    for (const Case& c : cases) {
        std::string in = unhex(c.in);
        std::string out = unhex(c.out);
        EXPECT_EQ(hex(jmodemCompress(bytes(in), in.size())), hex(out)) << c.name;
        std::string back;
        ASSERT_TRUE(jmodemExpand(bytes(out), out.size(), kJmodemExpandLimit, back)) << c.name;
        EXPECT_EQ(hex(back), hex(in)) << c.name;
    }
    std::string zeros(512, '\0');
    EXPECT_EQ(hex(jmodemCompress(bytes(zeros), zeros.size())), "BB 00 02 00");
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // Every byte value twice, then a run longer than one count can hold: 70000 z's need at least
    // two tokens, as 65535 is the most for one.
    all += all + std::string(70000, 'z');
    std::string packed = jmodemCompress(bytes(all), all.size());
    std::string back;
    ASSERT_TRUE(jmodemExpand(bytes(packed), packed.size(), kJmodemExpandLimit, back));
    EXPECT_EQ(back, all);
}

// Some of these tokens are not what the compressor writes, yet a peer may send them. With count 0
// the token still takes up its byte: in 41 BB 00 00 42 43 the 42 belongs to it, which leaves "AC".
TEST(StandinJmodem, TheDecoderTakesAnyToken) {
    struct Case {
        const char* name;
        const char* in;
        std::string out;
        bool good;
    } const cases[] = {
        {"count 0 gives nothing", "41 BB 00 00 42 43", "AC", true},
        {"count 1 of an ordinary byte", "BB 01 00 41", "A", true},
        {"a run of sentinels", "BB 03 00 BB", "\xbb\xbb\xbb", true},
        {"count 65535", "BB FF FF 00", std::string(65535, '\0'), true},
        {"a token cut off", "41 BB 02 00", "", false},
    };
    for (const Case& c : cases) {
        std::string in = unhex(c.in);
        std::string out;
        EXPECT_EQ(jmodemExpand(bytes(in), in.size(), kJmodemExpandLimit, out), c.good) << c.name;
        // After a failure the contents of out are not looked at.
        if (c.good) {
            EXPECT_EQ(out, c.out) << c.name;
        }
    }
    // Each token stands for 65535 bytes. The first fits under the limit of 100000, the two
    // together, 131070, do not.
    std::string big = unhex("BB FF FF 41 BB FF FF 41");
    std::string out;
    EXPECT_FALSE(jmodemExpand(bytes(big), big.size(), 100000, out));
}

TEST(StandinJmodem, SizesGrowAndHalveAsTheOriginals) {
    // Every block ACKed on its first transmission: 512, 1024, ... 8192, 8192.
    Line run = transfer(pattern(100000, 1));
    ASSERT_EQ(run.receiverState, JmodemState::Done);
    ASSERT_EQ(run.senderState, JmodemState::Done);
    std::vector<std::size_t> sizes;
    // Six is the length, type, number and check of a block. What remains equals the file bytes in
    // it only because the pattern does not pack and goes raw.
    for (const std::string& block : run.blocks)
        sizes.push_back(block.size() - 6);
    std::vector<std::size_t> expected = {512,  1024, 1536, 2048, 2560, 3072, 3584, 4096, 4608, 5120,
                                         5632, 6144, 6656, 7168, 7680, 8192, 8192, 8192, 8192};
    // The steps from 512 to 8192 add up to 69632 and three more full blocks to 24576, so 5792
    // bytes are left.
    expected.push_back(100000 - 69632 - 3 * 8192); // the rest, marked as the end
    EXPECT_EQ(sizes, expected);
    // Compared whole, not masked, so this also shows that the last block was not compressed.
    EXPECT_EQ(run.blocks.back()[2], kJmodemEnd);
    EXPECT_EQ(run.blocks[3][2], kJmodemNormal);
    // Block numbers go on modulo 256.
    Line many = transfer(std::string(300 * 64, 'x'),
                         [answers = 0](bool fromSender, std::string& bytes) mutable {
                             // Every block refused once: the size falls to 64 and stays there.
                             if (!fromSender && bytes == "\x06" && ++answers % 2 == 1)
                                 bytes = "\x15";
                         });
    // 19200 bytes at 64 to a block make 300 blocks, enough for the one-byte number to wrap.
    ASSERT_EQ(many.receiverState, JmodemState::Done);
    // The receiver had taken each block before its ACK was turned into a NAK, so what comes again
    // is a repeat. Equal contents show that repeats were dropped, across the wrap as well.
    EXPECT_EQ(many.received, std::string(300 * 64, 'x'));
}

// A block that gets all the bytes it asked for cannot be known as the last one. So 512 bytes need
// a second, empty block, while 511 end in the first. 102400 is 69632 and four times 8192: twenty
// full blocks and the empty end.
TEST(StandinJmodem, BlockBoundariesEndWithAnEmptyEndBlock) {
    struct Case {
        std::size_t size;
        std::size_t blocks;
    } const cases[] = {{0, 1}, {1, 1}, {511, 1}, {512, 2}, {513, 2}, {1536, 3}, {102400, 21}};
    for (const Case& c : cases) {
        std::string file = pattern(c.size, static_cast<unsigned>(c.size));
        Line run = transfer(file);
        EXPECT_EQ(run.senderState, JmodemState::Done) << c.size;
        EXPECT_EQ(run.receiverState, JmodemState::Done) << c.size;
        EXPECT_TRUE(run.received == file) << c.size;
        EXPECT_EQ(run.blocks.size(), c.blocks) << c.size;
        EXPECT_EQ(run.blocks.back()[2] & kJmodemEnd, kJmodemEnd) << c.size;
        // True for the sizes in this table, not for multiples of 512 in general: 1024 would fill
        // the first block and leave 512 for the second, which asks for 1024 and so is itself the
        // end.
        if (c.size % 512 == 0) {
            EXPECT_EQ(run.blocks.back().size(), 6u) << c.size;
        }
        EXPECT_LT(run.seconds, 1.0) << c.size; // the clock of the simulation: no waits
    }
}

TEST(StandinJmodem, FaultsAreSurvived) {
    struct Case {
        const char* name;
        // Makes a new fault for each run, because the lambdas count the writes they see and have
        // to begin at zero.
        std::function<Fault()> fault;
    } const cases[] = {
        {"an ACK dropped",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 // A write of exactly one ACK byte is an answer.
                 if (!fromSender && b == "\x06" && ++n == 3) b.clear();
             };
         }},
        {"an ACK turned to noise",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 if (!fromSender && b == "\x06" && ++n == 4) b = "\xf9";
             };
         }},
        {"a NAK dropped",
         [] {
             return [n = 0, m = 0](bool fromSender, std::string& b) mutable {
                 // The damage gives the receiver a reason to write NAK, and the line below then
                 // drops the first lone NAK it writes. The size test keeps the count to blocks and
                 // passes over control bytes.
                 if (fromSender && b.size() > 100 && ++n == 2) b[50] ^= 0x40;
                 if (!fromSender && b == "\x15" && ++m == 1) b.clear();
             };
         }},
        {"a data byte damaged",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 if (fromSender && b.size() > 100 && ++n == 3) b[b.size() / 2] ^= 0xff;
             };
         }},
        {"a length damaged upwards",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 // This is the high byte of the length. The second block, 1030 bytes or 0x0406,
                 // then claims 0x2006, 8198: still believable, so the receiver waits for bytes
                 // that do not come.
                 if (fromSender && b.size() > 100 && ++n == 2) b[1] = 0x20;
             };
         }},
        {"a length damaged downwards",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 // Above 600 the first block, 518 bytes, is passed over, so this hits the third:
                 // 1542, 0x0606, becomes 0x0106, 262. The check then covers only part of the
                 // block, and the rest lies behind it as noise.
                 if (fromSender && b.size() > 600 && ++n == 2) b[1] = 0x01;
             };
         }},
        {"an unbelievable length",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 // 0xFF06 is 65286, far over 9216, so the length itself gives the damage away.
                 if (fromSender && b.size() > 100 && ++n == 2) b[1] = static_cast<char>(0xff);
             };
         }},
        {"a block cut short",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 // Takes the check word and the last data byte, so the block stays short until
                 // time runs out.
                 if (fromSender && b.size() > 100 && ++n == 4) b.resize(b.size() - 3);
             };
         }},
        {"a block lost",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 if (fromSender && b.size() > 100 && ++n == 4) b.clear();
             };
         }},
        {"the end block's ACK... of the one before dropped",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 if (!fromSender && b == "\x06" && ++n == 7) b.clear();
             };
         }},
        {"noise before the first block",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 // The stray byte is itself an ACK. Read as part of the block it would shift the
                 // length: 06 02, 518, would become 06 06, 1542.
                 if (fromSender && b.size() > 100 && ++n == 1) b = "\x06" + b;
             };
         }},
        {"the handshake's answer lost",
         [] {
             return [n = 0](bool fromSender, std::string& b) mutable {
                 // An ACK that answers the handshake looks just like one for a block, so the ACK
                 // counts in this table include it.
                 if (!fromSender && b == "\x06" && ++n == 1) b.clear();
             };
         }},
    };
    // Without faults this is eleven blocks: ten full ones with 28160 bytes and an end of 1840,
    // enough for the counted writes to occur.
    std::string file = pattern(30000, 7);
    for (const Case& c : cases) {
        Line run = transfer(file, c.fault());
        EXPECT_EQ(run.receiverState, JmodemState::Done) << c.name << ": " << run.receiverReason;
        EXPECT_EQ(run.senderState, JmodemState::Done) << c.name << ": " << run.senderReason;
        EXPECT_TRUE(run.received == file) << c.name;
        // The fault cost a block sent again, or nothing at all.
        EXPECT_LE(run.sent.retries, 2) << c.name;
    }
}

TEST(StandinJmodem, EitherSideMayStartFirst) {
    std::string file = pattern(2000, 3);
    // At 30 seconds the sender has been calling alone for all that time and must not have given
    // up.
    for (double receiverStart : {0.0, 0.5, 3.0, 30.0}) {
        Line run = transfer(file, nullptr, receiverStart);
        EXPECT_EQ(run.receiverState, JmodemState::Done) << receiverStart;
        EXPECT_TRUE(run.received == file) << receiverStart;
        // Called every second, the later side is answered at once.
        EXPECT_LT(run.seconds, receiverStart + 1.5) << receiverStart;
    }
}

TEST(StandinJmodem, CancelsAreHeard) {
    // The receiver's CANs stop the sender in the handshake and between blocks.
    JmodemSender s;
    jmodemSenderStart(s, 0);
    std::string cans = jmodemCancel(true);
    JmodemStep step = jmodemSenderBytes(s, bytes(cans), cans.size(), 0);
    EXPECT_EQ(step.state, JmodemState::Failed);
    // A cancelled sender writes a burst in return, so its last step carries both a state and
    // bytes.
    EXPECT_EQ(step.write, jmodemCancel(true));
    // The receiver takes a CAN burst where a block should start as the sender's cancel.
    JmodemReceiver r;
    jmodemReceiverStart(r, 0);
    // The ACK finishes the handshake, so the receiver now expects a block and the burst arrives
    // where a length should be.
    std::string ack = "\x06";
    jmodemReceiverBytes(r, bytes(ack), 1, 0);
    cans = jmodemCancel(false);
    step = jmodemReceiverBytes(r, bytes(cans), cans.size(), 0);
    EXPECT_EQ(step.state, JmodemState::Failed);
    EXPECT_EQ(step.reason, "the sender called the transfer off");
}

// A repeat means that the sender missed an ACK. It is acknowledged again so that the sender can go
// on, but yields no data, or the file would hold the block twice.
TEST(StandinJmodem, ARepeatIsAcknowledgedAndDropped) {
    JmodemReceiver r;
    jmodemReceiverStart(r, 0);
    // The sender's opening byte is a NAK, and an ACK answers it.
    std::string start = "\x15";
    EXPECT_EQ(jmodemReceiverBytes(r, bytes(start), 1, 0).write, "\x06");
    std::string one = jmodemBlock(1, bytes(std::string("abc")), 3, false);
    JmodemStep step = jmodemReceiverBytes(r, bytes(one), one.size(), 0);
    EXPECT_EQ(step.write, "\x06");
    EXPECT_EQ(step.data, "abc");
    step = jmodemReceiverBytes(r, bytes(one), one.size(), 1);
    EXPECT_EQ(step.write, "\x06");
    EXPECT_EQ(step.data, "");
    // A block out of turn is refused once the line is quiet.
    std::string three = jmodemBlock(3, bytes(std::string("xyz")), 3, true);
    step = jmodemReceiverBytes(r, bytes(three), three.size(), 2);
    // The refusal waits because more of the same transmission may still be coming; 0.3 seconds of
    // silence later the NAK goes out.
    EXPECT_EQ(step.write, "");
    step = jmodemReceiverTime(r, 2.3);
    EXPECT_EQ(step.write, "\x15");
    // Only the refused block counts as a retry, not the repeat before it.
    EXPECT_EQ(r.counts.retries, 1);
}

TEST(StandinJmodem, ASenderThatStopsAtABoundaryIsToldApart) {
    // The original sender ends a 512-byte file with a full block and says no more.
    JmodemReceiver r;
    jmodemReceiverStart(r, 0);
    std::string ack = "\x06";
    jmodemReceiverBytes(r, bytes(ack), 1, 0);
    std::string full = pattern(512, 9);
    // Marked as not the last, so the receiver goes on waiting for a block that does not come.
    std::string block = jmodemBlock(1, bytes(full), full.size(), false);
    JmodemStep step = jmodemReceiverBytes(r, bytes(block), block.size(), 0);
    EXPECT_EQ(step.data, full);
    double now = 0;
    // Steps the clock by five seconds until the receiver gives up. The limit of 100 makes one that
    // keeps waiting fail the check below instead of looping on.
    do {
        now += 5;
        step = jmodemReceiverTime(r, now);
    } while (step.state == JmodemState::Running && now < 100);
    EXPECT_EQ(step.state, JmodemState::Failed);
    // The receiver cannot tell a finished file from a broken line here, so it fails, and its
    // reason says how much arrived in full blocks.
    EXPECT_NE(step.reason.find("after 512 bytes in full blocks"), std::string::npos) << step.reason;
    EXPECT_EQ(step.write, jmodemCancel(false));
}
