/*
 * Plays scripted calls against the YMODEM receiver, with times given as plain numbers, so no line
 * and no clock is needed. ymodemBegin starts a receiver, then each ymodemFeed takes the bytes that
 * came and the time, and leaves its answer and its events in a YmodemStep. run compares the
 * answers one by one while collect turns the events into files and an ending, which the tests
 * compare at the end. The receiver carries its state from call to call, so the order and the times
 * of the calls matter as much as their bytes.
 */
#include "standins/engines/ymodem_receiver.h"
#include "standins/line/cancel_bytes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The ACK and the C are separate literals because "\x06C" would be read as one hex escape, C being
// a hex digit.
const std::string ack = "\x06", nak = "\x15", eot = "\x04", ask = "C",
                  ackAsk = "\x06"
                           "C";
const std::string can2 = "\x18\x18";

// A block as a sender puts it on the line: lead, number, complement, data, CRC.
std::string block(int number, std::string data, std::size_t length = 0) {
    // Length 0 picks the smallest block that fits: the last 76 bytes of an 1100-byte file go into
    // a 128-byte block with 52 bytes of padding.
    if (length == 0) length = data.size() <= 128 ? 128 : 1024;
    // Data longer than the block would be cut here, so callers split it beforehand.
    data.resize(length, '\x1a');
    std::string bytes = {static_cast<char>(length == 1024 ? 0x02 : 0x01), static_cast<char>(number),
                         static_cast<char>(0xff - number)};
    bytes += data;
    std::uint16_t crc = ymodemCrc(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    bytes += static_cast<char>(crc >> 8);
    bytes += static_cast<char>(crc & 0xff);
    return bytes;
}

// Block 0: the name, NUL, the size and the rest; all NULs ends the batch.
std::string header(const std::string& name, const std::string& rest = "") {
    // The NUL is built by count, since appending the literal "\0" would add nothing. With an empty
    // name the rest is ignored.
    std::string data = name.empty() ? "" : name + std::string(1, '\0') + rest;
    // Filled with NULs before block sees it, which leaves no room for the 0x1a padding that data
    // blocks get.
    data.resize(128, '\0');
    return block(0, data);
}

// XOR with a value other than 0 changes the byte whatever it was, so the damage is certain; the
// position must lie inside the string.
std::string damage(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

// Repeatable contents in which a misplaced block shows: each byte differs by 48 from the one 128
// places on, and by 128 from the one 1024 places on. The seed shifts the pattern so that files
// differ from one another.
std::string text(std::size_t length, int seed) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed) * 7) >> 3);
    return bytes;
}

// One call: the bytes that came (none: only time passed) at a time, and the answer expected.
struct Call {
    // Seconds on the clock that ymodemBegin started; within a script they only go forward.
    double at;
    std::string in;
    std::string out;
};

// What the events made: the files by name, and how the batch ended.
struct Result {
    // Holds a file from its beginning on, so one that was never finished is here but not in the
    // list of whole ones.
    std::map<std::string, std::string> files;
    std::vector<std::string> whole; // in the order they ended
    // Data is never stored as an ending, so this value left in place means that the batch has not
    // ended.
    YmodemEventKind end = YmodemEventKind::Data;
    std::string why;
};

// The open name belongs to the caller because a file's beginning and its data mostly come in
// different steps, and the data is filed under that name.
void collect(const YmodemStep& step, Result& result, std::string& open) {
    for (const YmodemEvent& event : step.events) {
        switch (event.kind) {
        case YmodemEventKind::FileBegins:
            open = event.header.name;
            // Looking the name up creates an empty entry; without it a file of no bytes would be
            // missing from the result.
            result.files[open];
            break;
        case YmodemEventKind::Data: result.files[open] += event.bytes; break;
        case YmodemEventKind::FileEnds: result.whole.push_back(open); break;
        case YmodemEventKind::BatchEnds:
        case YmodemEventKind::Cancelled:
            result.end = event.kind;
            result.why = event.why;
            break;
        }
    }
}

// Makes control bytes visible in failure messages: an ACK followed by C is shown as "<06>C".
std::string printable(const std::string& bytes) {
    std::string shown;
    // The unsigned type keeps high bytes to two digits; a negative char would print as "ffffffxx".
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02x>", c);
            shown += hex;
        }
    }
    return shown;
}

// Runs the calls from the start at time 0 (the first "C"), each answer checked.
Result run(const std::vector<Call>& calls, const char* what) {
    YmodemReceiver rx;
    YmodemStep step;
    Result result;
    std::string open;
    ymodemBegin(rx, 0, step);
    EXPECT_EQ(printable(step.reply), "C") << what;
    collect(step, result, open);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // A fresh step for each call, so that the answer and events compared belong to this call
        // alone.
        step = YmodemStep{};
        ymodemFeed(rx, calls[i].in, calls[i].at, step);
        EXPECT_EQ(printable(step.reply), printable(calls[i].out)) << what << ", call " << i;
        collect(step, result, open);
    }
    return result;
}

// One byte, exactly one 1K block, and one block plus 76 bytes: the sizes at which padding and
// block choice differ.
const std::string small = text(1, 1), kilo = text(1024, 2), odd = text(1100, 3);

} // namespace

// With a known size, an EOT after the last byte gets ACK and C at once, the C asking for the next
// header. Without a size the first EOT gets a NAK and the second is believed. The empty header
// that closes the batch gets a bare ACK, as nothing is left to ask for.
TEST(StandinYmodem, BatchesArriveWhole) {
    struct Case {
        const char* what;
        std::vector<Call> calls;
        std::map<std::string, std::string> files;
    } const cases[] = {
        {"one byte",
         {{0.01, header("a", "1 0"), ackAsk},
          {0.02, block(1, small), ack},
          {0.03, eot, ackAsk},
          {0.04, header(""), ack}},
         {{"a", small}}},
        {"an empty file",
         {{0.01, header("e", "0"), ackAsk}, {0.02, eot, ackAsk}, {0.03, header(""), ack}},
         {{"e", ""}}},
        {"a 1K block and a short one, the padding dropped",
         {{0.01, header("odd", "1100"), ackAsk},
          {0.02, block(1, odd.substr(0, 1024)), ack},
          {0.03, block(2, odd.substr(1024)), ack},
          {0.04, eot, ackAsk},
          {0.05, header(""), ack}},
         {{"odd", odd}}},
        {"two files, the header in pieces",
         {{0.01, header("k", "1024").substr(0, 40), ""},
          {0.02, header("k", "1024").substr(40), ackAsk},
          {0.03, block(1, kilo), ack},
          {0.04, eot, ackAsk},
          {0.05, header("one", "1"), ackAsk},
          {0.06, block(1, small), ack},
          {0.07, eot, ackAsk},
          {0.08, header(""), ack}},
         {{"k", kilo}, {"one", small}}},
        {"no size: the first EOT is asked again, the padding kept",
         {{0.01, header("n"), ackAsk},
          {0.02, block(1, small), ack},
          {0.03, eot, nak},
          {0.04, eot, ackAsk},
          {0.05, header(""), ack}},
         {{"n", small + std::string(127, '\x1a')}}},
        {"a long name in a 1K header",
         {{0.01, block(0, std::string(200, 'x') + std::string(1, '\0') + "1", 1024), ackAsk},
          {0.02, block(1, small), ack},
          {0.03, eot, ackAsk},
          {0.04, header(""), ack}},
         {{std::string(200, 'x'), small}}},
    };
    for (const Case& c : cases) {
        Result result = run(c.calls, c.what);
        EXPECT_EQ(result.end, YmodemEventKind::BatchEnds) << c.what << ": " << result.why;
        EXPECT_EQ(result.files, c.files) << c.what;
        // The contents can match even if a file was never closed, so the ends are counted as well.
        EXPECT_EQ(result.whole.size(), c.files.size()) << c.what;
    }
}

// After damage or noise the receiver waits for a pause before it asks again, so that its request
// does not meet bytes still under way: with the last byte at 0.02, a look at 0.05 gives nothing
// and one at 0.121 gives the NAK. A block cut short or a lone CAN could still go on, so those wait
// about a second, and full silence about three. Until a header has been accepted the request is C
// instead of NAK.
TEST(StandinYmodem, DamageIsAskedForAgain) {
    const std::string one = block(1, kilo);
    struct Case {
        const char* what;
        std::vector<Call> calls;
    } const cases[] = {
        {"a damaged block: NAK once the line is quiet",
         {{0.01, header("k", "1024"), ackAsk},
          {0.02, damage(one, 500), ""},
          {0.05, "", ""},
          {0.121, "", nak},
          {0.2, one, ack}}},
        {"a damaged block number",
         {{0.01, header("k", "1024"), ackAsk},
          {0.02, damage(one, 2), ""},
          {0.2, "", nak},
          {0.3, one, ack}}},
        {"a block with a byte too many, what follows read away",
         {{0.01, header("k", "1024"), ackAsk},
          {0.02, damage(one, 1028).substr(0, 600), ""},
          {0.05, "x", ""}, // a byte too many: the block's end is noise
          {0.1, one.substr(600), ""},
          {0.21, "", nak},
          {0.3, one, ack}}},
        {"noise before a block",
         {{0.01, header("k", "1024"), ackAsk},
          {0.02, "\xff", ""},
          {0.2, "", nak},
          {0.3, one, ack}}},
        {"a block that stops short",
         {{0.01, header("k", "1024"), ackAsk},
          {0.02, one.substr(0, 1000), ""},
          {0.9, "", ""},
          {1.03, "", nak},
          {1.1, one, ack}}},
        {"a block sent twice: acknowledged, kept once",
         {{0.01, header("k", "1024"), ackAsk}, {0.02, one, ack}, {0.03, one, ack}}},
        {"the header sent twice: its ACK and C again",
         {{0.01, header("k", "1024"), ackAsk},
          {0.02, header("k", "1024"), ackAsk},
          {0.03, one, ack}}},
        {"a damaged header: C once the line is quiet",
         {{0.01, damage(header("k", "1024"), 40), ""},
          {0.2, "", ask},
          {0.3, header("k", "1024"), ackAsk},
          {0.4, one, ack}}},
        {"a lone CAN is noise",
         {{0.01, header("k", "1024"), ackAsk},
          {0.02, "\x18", ""},
          {1.03, "", nak},
          {1.1, one, ack}}},
        {"silence: the last answer repeated",
         {{0.01, header("k", "1024"), ackAsk}, {3.02, "", nak}, {3.1, one, ack}}},
        {"the end of an earlier stream before the first header",
         {{0.01, block(7, kilo), ""},
          {0.2, "", ask},
          {0.3, header("k", "1024"), ackAsk},
          {0.4, one, ack}}},
    };
    for (const Case& c : cases) {
        std::vector<Call> calls = c.calls;
        // Each script stops once the file's only block is accepted; the end of file and of batch
        // are added here, timed from its last call.
        double at = calls.back().at;
        calls.push_back({at + 0.01, eot, ackAsk});
        calls.push_back({at + 0.02, header(""), ack});
        Result result = run(calls, c.what);
        EXPECT_EQ(result.end, YmodemEventKind::BatchEnds) << c.what << ": " << result.why;
        // Comparing the whole contents also proves that a block sent twice was stored once and
        // that no damaged bytes got in.
        EXPECT_EQ(result.files, (std::map<std::string, std::string>{{"k", kilo}})) << c.what;
    }
}

TEST(StandinYmodem, EndsOfFilesAreTold) {
    // An EOT whose ACK was lost comes again after the C for the next header.
    Result again = run({{0.01, header("a", "1"), ackAsk},
                        {0.02, block(1, small), ack},
                        {0.03, eot, ackAsk},
                        {0.04, eot, ackAsk},
                        {0.05, header(""), ack}},
                       "EOT again");
    EXPECT_EQ(again.end, YmodemEventKind::BatchEnds);
    // One entry, so the repeated EOT was answered again without ending the file a second time.
    EXPECT_EQ(again.whole, (std::vector<std::string>{"a"}));

    // An EOT before the size is reached is taken as noise once; the second ends the file
    // short, which calls the batch off.
    Result early = run({{0.01, header("a", "2000"), ackAsk},
                        {0.02, block(1, kilo), ack},
                        {0.03, eot, ""},
                        {0.2, "", nak},
                        {0.3, eot, ack + zmodemCancel()}},
                       "EOT early");
    EXPECT_EQ(early.end, YmodemEventKind::Cancelled);
    EXPECT_EQ(early.why, "the sender ended a file early");
    // The 1024 of 2000 bytes that came were handed over as data, yet no end of file was told. A
    // user of the events must therefore not take a file as complete before its end event.
    EXPECT_TRUE(early.whole.empty());
    EXPECT_EQ(early.files["a"], kilo);
}

TEST(StandinYmodem, BlockNumbersWrapAround) {
    // 300 blocks of 128 bytes: block 256 has number 0, and its repeat is data, not a header.
    std::string data = text(300 * 128, 4);
    std::vector<Call> calls = {{0.01, header("w", std::to_string(data.size())), ackAsk}};
    double at = 0.02;
    for (int i = 0; i < 300; ++i) {
        // The number is the low byte of the count: block 255 is followed by 0, then by 1 again,
        // which must be taken as new data although the first block had that number too.
        std::string b = block((i + 1) & 0xff, data.substr(static_cast<std::size_t>(i) * 128, 128));
        calls.push_back({at += 0.001, b, ack});
        // Sends the block numbered 0 a second time. A bare ACK is expected, where a repeated
        // header would get ACK and C, and the data must not be stored again.
        if (i == 255) calls.push_back({at += 0.001, b, ack});
    }
    calls.push_back({at += 0.001, eot, ackAsk});
    calls.push_back({at += 0.001, header(""), ack});
    Result result = run(calls, "wrap");
    EXPECT_EQ(result.end, YmodemEventKind::BatchEnds);
    EXPECT_EQ(result.files["w"], data);
}

TEST(StandinYmodem, BytesInAnyPiecesGiveTheSameFiles) {
    std::string stream = header("k", "1100") + block(1, odd.substr(0, 1024)) +
                         block(2, odd.substr(1024)) + eot + header("");
    // 133 and 1029 are the full sizes of a short and a 1K block; 5000 exceeds the whole stream of
    // 1429 bytes, so a single call has to work through the entire batch.
    for (std::size_t piece : {1, 2, 3, 133, 1029, 5000}) {
        YmodemReceiver rx;
        YmodemStep step;
        Result result;
        std::string open, replies;
        ymodemBegin(rx, 0, step);
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            step = YmodemStep{};
            // The time stands still, so no waiting limit can run out and the answers depend on the
            // bytes alone.
            ymodemFeed(rx, std::string_view(stream).substr(at, piece), 0.001, step);
            collect(step, result, open);
            replies += step.reply;
        }
        EXPECT_EQ(result.end, YmodemEventKind::BatchEnds) << piece;
        EXPECT_EQ(result.files["k"], odd) << piece;
        // The order is header, two blocks, EOT and closing header. How they are spread over the
        // calls varies with the piece size, so only the joined answers are compared.
        EXPECT_EQ(printable(replies), printable(ackAsk + ack + ack + ackAsk + ack)) << piece;
    }
}

TEST(StandinYmodem, TransfersAreCalledOff) {
    std::vector<Call> damagedTimes;
    damagedTimes.push_back({0.01, header("k", "1024"), ackAsk});
    // Ten damaged blocks in a row are each asked for again after a pause of 0.4 seconds; the
    // eleventh calls the transfer off at once, without waiting for quiet.
    for (int i = 0; i < 10; ++i) {
        damagedTimes.push_back({i + 0.1, damage(block(1, kilo), 9), ""});
        damagedTimes.push_back({i + 0.5, "", nak});
    }
    damagedTimes.push_back({10.1, damage(block(1, kilo), 9), zmodemCancel()});
    std::vector<Call> silent = {{0.01, header("k", "1024"), ackAsk}};
    // Steps of 3.01 seconds go just past the silence limit, which starts anew with each NAK. Ten
    // NAKs are sent, and the eleventh silence ends the transfer.
    for (int i = 1; i <= 10; ++i)
        silent.push_back({0.01 + 3.01 * i, "", nak});
    silent.push_back({0.01 + 3.01 * 11, "", zmodemCancel()});
    std::vector<Call> nobody;
    // Besides the C sent at the start, sixty more go out a second apart before the receiver gives
    // up at 61.
    for (int i = 1; i <= 60; ++i)
        nobody.push_back({i * 1.0, "", ask});
    nobody.push_back({61.0, "", zmodemCancel()});
    struct Case {
        const char* what;
        // A cancel from the sender gets no answer, while one decided by the receiver sends the
        // cancel bytes. Block 2 in place of block 1 is such a case, and ends the transfer at the
        // first sight of it.
        std::vector<Call> calls;
        std::string why;
    } const cases[] = {
        {"by the sender",
         {{0.01, header("k", "1024"), ackAsk}, {0.02, can2 + "\b\b", ""}},
         "the sender called it off"},
        {"a block lost for good",
         {{0.01, header("k", "1024"), ackAsk}, {0.02, block(2, kilo), zmodemCancel()}},
         "a block went missing"},
        {"damage after damage", damagedTimes,
         "too many errors in a row (the last: a block arrived damaged)"},
        {"a line gone quiet", silent, "the line went quiet"},
        {"no sender", nobody, "no YMODEM sender answered on the line"},
    };
    for (const Case& c : cases) {
        Result result = run(c.calls, c.what);
        EXPECT_EQ(result.end, YmodemEventKind::Cancelled) << c.what;
        EXPECT_EQ(result.why, c.why) << c.what;
    }

    // By the receiver (a file it cannot write); after the end nothing more is answered.
    YmodemReceiver rx;
    YmodemStep step;
    ymodemBegin(rx, 0, step);
    step = YmodemStep{};
    ymodemCancel(rx, "no room", step);
    EXPECT_EQ(step.reply, zmodemCancel());
    // Stops the test here if the count is wrong, because the next line reads the first event.
    ASSERT_EQ(step.events.size(), 1u);
    EXPECT_EQ(step.events[0].why, "no room");
    EXPECT_TRUE(ymodemFinished(rx));
    step = YmodemStep{};
    // A sound header, which would get ACK and C from a running receiver, so the silence comes from
    // the finished state.
    ymodemFeed(rx, header("k", "1"), 1, step);
    EXPECT_TRUE(step.reply.empty());
    EXPECT_TRUE(step.events.empty());
}

// The deadline is a point in time, not a span, and is counted from the latest call; starting at 5
// instead of 0 tells the two apart. Answers are not looked at, so one step serves for all calls.
TEST(StandinYmodem, DeadlinesSayWhenToLookAgain) {
    YmodemReceiver rx;
    YmodemStep step;
    ymodemBegin(rx, 5, step);
    EXPECT_DOUBLE_EQ(ymodemDeadline(rx), 5 + kYmodemAskSeconds);
    ymodemFeed(rx, header("k", "1024"), 6, step);
    EXPECT_DOUBLE_EQ(ymodemDeadline(rx), 6 + kYmodemSilenceSeconds);
    // A stray byte shortens the wait to the quiet limit, after which the block is asked for again.
    ymodemFeed(rx, "\xff", 7, step);
    EXPECT_DOUBLE_EQ(ymodemDeadline(rx), 7 + kYmodemQuietSeconds);
    // The quiet limit has passed, so the request goes out and the long wait starts from 7.2, not
    // from the noise at 7.
    ymodemFeed(rx, "", 7.2, step);
    EXPECT_DOUBLE_EQ(ymodemDeadline(rx), 7.2 + kYmodemSilenceSeconds);
    // Ten bytes are the start of a block, so the wait is now the one for a block that got stuck.
    ymodemFeed(rx, block(1, kilo).substr(0, 10), 8, step);
    EXPECT_DOUBLE_EQ(ymodemDeadline(rx), 8 + kYmodemStuckSeconds);
}
