// The key reader from tables: bytes arriving at given times, and the keys that come of
// them when they are asked for at given times.
#include "console/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using std::chrono::milliseconds;

std::string ext(unsigned char code) {
    return extendedKey(code);
}
const std::string kUnknown = extendedKey(0);
const std::string kEscape = "\x1b";

enum class Do {
    Feed,       // `bytes` arrive
    FeedReport, // `bytes` arrive while a cursor report is awaited
    End,        // the input ends
    Keys,       // every key decided now is taken: `keys`
    Report,     // the cursor report is taken: `keys` holds "row;column", or is empty
};

// Times count from the start of the script. A step fills in just what its kind uses: `bytes` for
// the two feeds, `keys` for what is expected. For End and Report the time doesn't reach the
// reader.
struct Step {
    int ms;
    Do what;
    std::string bytes;
    std::vector<std::string> keys;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

// The clock is made up, so no test sleeps and the waits come out exact. Time 0 of a script lies
// well past the clock's epoch and so differs from a default time point.
KeyClock::time_point at(int ms) {
    return KeyClock::time_point{} + milliseconds(1'000'000 + ms);
}

// One reader lives through the whole script, so bytes left undecided by one step are still there
// for the next.
void run(const Script& script) {
    KeyReader reader;
    for (const Step& step : script.steps) {
        switch (step.what) {
        case Do::Feed: feedBytes(reader, step.bytes, at(step.ms)); break;
        case Do::FeedReport: feedBytes(reader, step.bytes, at(step.ms), true); break;
        case Do::End: feedEnd(reader); break;
        case Do::Keys: {
            std::vector<std::string> keys;
            // An empty string means that no key is decided at this moment, so the loop stops there
            // even if bytes are still pending.
            for (std::string key; !(key = nextKey(reader, at(step.ms))).empty();)
                keys.push_back(key);
            EXPECT_EQ(keys, step.keys) << script.name << ", at " << step.ms << " ms";
            break;
        }
        case Do::Report: {
            std::optional<ReportedPosition> report = takeCursorReport(reader);
            // The optional report becomes a list of one text or none, so it can be compared with
            // `keys` like any other step: row 5, column 7 is "5;7".
            std::vector<std::string> seen;
            if (report)
                seen.push_back(std::to_string(report->row) + ";" + std::to_string(report->column));
            EXPECT_EQ(seen, step.keys) << script.name << ", report at " << step.ms << " ms";
            break;
        }
        }
    }
}

// Counting the introducer, this is 502 bytes over the limit. The decoder cuts it once, and the
// reader has to swallow the rest.
const std::string kLongString = "\x1bP" + std::string(kStringLimit + 500, 'a');
} // namespace

// The wait is 25 ms and is over at exactly 25. It also counts when nobody asked for a key
// meanwhile: with an ESC at 0 and "[A" fed at 40, the ESC is settled as Escape before the new
// bytes are joined, and "[" and "A" are typed letters.
TEST(KeyReader, TheShortWaitDecidesEscape) {
    const Script scripts[] = {
        {"a lone ESC is Escape once the wait is out",
         {{0, Do::Feed, "\x1b", {}}, {10, Do::Keys, "", {}}, {25, Do::Keys, "", {kEscape}}}},
        {"a sequence in two pieces within the wait",
         {{0, Do::Feed, "\x1b", {}},
          {10, Do::Feed, "[A", {}},
          {10, Do::Keys, "", {ext(scan::Up)}}}},
        {"a late byte never joins an Escape typed before it",
         {{0, Do::Feed, "\x1b", {}},
          {40, Do::Feed, "[A", {}},
          {40, Do::Keys, "", {kEscape, "[", "A"}}}},
        {"a letter after the wait is a letter, not Alt",
         {{0, Do::Feed, "\x1b", {}}, {30, Do::Feed, "x", {}}, {30, Do::Keys, "", {kEscape, "x"}}}},
        {"Alt+x typed in one piece", {{0, Do::Feed, "\x1bx", {}}, {0, Do::Keys, "", {ext(0x2D)}}}},
        {"Alt+Enter is never Escape",
         {{0, Do::Feed, "\x1b\r", {}}, {0, Do::Keys, "", {ext(0x1C)}}}},
        {"a broken-off sequence decided once the wait is out",
         {{0, Do::Feed, "\x1b[1;5", {}}, {10, Do::Keys, "", {}}, {30, Do::Keys, "", {kUnknown}}}},
        {"keys typed ahead come in order",
         {{0, Do::Feed, "ab\x1b[Ac\r", {}},
          {0, Do::Keys, "", {"a", "b", ext(scan::Up), "c", "\r"}}}},
        {"a UTF-8 character in two pieces",
         {{0, Do::Feed, "\xc3", {}},
          {5, Do::Keys, "", {}},
          {5, Do::Feed, "\xa9", {}},
          {5, Do::Keys, "", {"\xc3\xa9"}}}},
    };
    for (const Script& s : scripts)
        run(s);
}

// A string over the limit gives its one unknown key at the cut, and what follows is dropped until
// the end mark, BEL or the end of the wait. The end mark may itself be split between two pieces.
// Once the wait is over the next byte is a key again, as the "q" at 40 ms shows.
TEST(KeyReader, TerminalStringsNeverBecomeKeys) {
    const Script scripts[] = {
        {"a status reply at the batch menu",
         {{0, Do::Feed, "\x1bP1$r0m\x1b\\", {}}, {0, Do::Keys, "", {kUnknown}}}},
        {"a title report in pieces",
         {{0, Do::Feed, "\x1b]lkes", {}},
          {5, Do::Feed, "tra\x1b", {}},
          {5, Do::Keys, "", {}},
          {8, Do::Feed, "\\9", {}},
          {8, Do::Keys, "", {kUnknown, "9"}}}},
        {"a string far longer than a key, ended by ST",
         {{0, Do::Feed, kLongString, {}},
          {1, Do::Feed, "bbb\x1b", {}},
          {2, Do::Feed, "\\q", {}},
          {2, Do::Keys, "", {kUnknown, "q"}}}},
        {"a long string ended by BEL in the same piece",
         {{0, Do::Feed, kLongString + "\a" + "q", {}}, {0, Do::Keys, "", {kUnknown, "q"}}}},
        {"a long string whose last byte is an ESC: no Escape comes of it",
         {{0, Do::Feed, kLongString + "\x1b", {}},
          {5, Do::Keys, "", {kUnknown}},
          {40, Do::Keys, "", {}},
          {50, Do::Feed, "q", {}},
          {50, Do::Keys, "", {"q"}}}},
        {"a long string that never ends stops at the wait",
         {{0, Do::Feed, kLongString, {}},
          {5, Do::Keys, "", {kUnknown}},
          {40, Do::Feed, "q", {}},
          {40, Do::Keys, "", {"q"}}}},
    };
    for (const Script& s : scripts)
        run(s);
}

// While a report is awaited, an unfinished sequence outlives the 25 ms: ESC [ 5 at 0 and ;17R at
// 60 still join to 5;17. An Escape typed ahead of the report keeps its own wait, so it is not
// given at 5 ms but is there at 30. Taking the report leaves the keys on both sides in their
// order.
TEST(KeyReader, TheCursorReportIsTakenOutOfTheKeys) {
    const Script scripts[] = {
        {"keys before and behind the report stay, in order",
         {{0, Do::FeedReport, "k\x1b[5;7Rj", {}},
          {0, Do::Report, "", {"5;7"}},
          {0, Do::Keys, "", {"k", "j"}}}},
        {"a report in pieces, slower than the wait, while awaited",
         {{0, Do::FeedReport, "\x1b[5", {}},
          {60, Do::FeedReport, ";17R", {}},
          {60, Do::Report, "", {"5;17"}},
          {60, Do::Keys, "", {}}}},
        {"an Escape typed just before the report",
         {{0, Do::Feed, "\x1b", {}},
          {5, Do::FeedReport, "\x1b[3;4R", {}},
          {5, Do::Report, "", {"3;4"}},
          {5, Do::Keys, "", {}},
          {30, Do::Keys, "", {kEscape}}}},
        {"no report yet",
         {{0, Do::FeedReport, "ab", {}}, {0, Do::Report, "", {}}, {0, Do::Keys, "", {"a", "b"}}}},
        {"the report behind a terminal string",
         {{0, Do::FeedReport, "\x1b]l\x07\x1b[2;9R", {}},
          {0, Do::Report, "", {"2;9"}},
          {0, Do::Keys, "", {kUnknown}}}},
        {"a report that is not awaited is Ctrl+F3 or nothing",
         {{0, Do::Feed, "\x1b[1;5R\x1b[12;40R", {}}, {0, Do::Keys, "", {ext(0x3D), kUnknown}}}},
    };
    for (const Script& s : scripts)
        run(s);
}

// The end of input decides pending bytes at once. Every step here is at 0 ms, so it is not the
// wait that turns the lone ESC into Escape.
TEST(KeyReader, TheEndOfInput) {
    const Script scripts[] = {
        {"keys before the end are still taken, a lone ESC as Escape",
         {{0, Do::Feed, "k\x1b", {}}, {0, Do::End, "", {}}, {0, Do::Keys, "", {"k", kEscape}}}},
        {"a truncated sequence at the end",
         {{0, Do::Feed, "\x1b[1", {}}, {0, Do::End, "", {}}, {0, Do::Keys, "", {kUnknown}}}},
    };
    for (const Script& s : scripts)
        run(s);
    KeyReader reader;
    feedBytes(reader, "x", at(0));
    feedEnd(reader);
    // The end has been fed but "x" is not yet taken. A caller that stopped at the end itself,
    // instead of asking pastEnd, would lose such keys.
    EXPECT_FALSE(pastEnd(reader));
    EXPECT_EQ(nextKey(reader, at(0)), "x");
    EXPECT_TRUE(pastEnd(reader));
}

// The request is made before the bytes arrive, since the line feed may come later than its return.
// It covers one byte: in "\nz\n" the first line feed goes and the second, behind "z", is an
// ordinary key.
TEST(KeyReader, ALineFeedBehindAReturnIsDropped) {
    KeyReader reader;
    dropLineFeedAfterReturn(reader);
    feedBytes(reader, "\nz\n", at(0));
    EXPECT_EQ(nextKey(reader, at(0)), "z");
    EXPECT_EQ(nextKey(reader, at(0)), "\n");
    dropLineFeedAfterReturn(reader);
    feedBytes(reader, "q", at(1));
    EXPECT_EQ(nextKey(reader, at(1)), "q"); // only a line feed right behind is dropped
}

// The time left is 25 ms less the age of the pending bytes: 15 after 10 ms, and zero rather than a
// negative time after 40. No value means that time alone will decide nothing.
TEST(KeyReader, HowLongAWaitMayLast) {
    struct Case {
        const char* name;
        std::string bytes;
        int nowMs;
        std::optional<int> waitMs; // nullopt: until more bytes come
    } cases[] = {
        {"nothing pending", "", 0, std::nullopt},
        {"a key ready", "a", 0, 0},
        {"a lone ESC, just come", "\x1b", 0, 25},
        {"a lone ESC, 10 ms on", "\x1b", 10, 15},
        {"a lone ESC, its wait out", "\x1b", 40, 0},
        {"a string waiting for its end", "\x1bP1$r", 5, 20},
    };
    for (const Case& c : cases) {
        KeyReader reader;
        feedBytes(reader, c.bytes, at(0));
        std::optional<KeyClock::duration> left = timeToNextKey(reader, at(c.nowMs));
        // This has to stop the test on a mismatch, because the lines below read both optionals.
        ASSERT_EQ(left.has_value(), c.waitMs.has_value()) << c.name;
        if (left) {
            EXPECT_EQ(std::chrono::duration_cast<milliseconds>(*left).count(), *c.waitMs) << c.name;
        }
    }
    // After the end the answer is zero, not "until more bytes come", so a caller sleeping on it
    // can't sleep forever.
    KeyReader ended;
    feedEnd(ended);
    EXPECT_EQ(timeToNextKey(ended, at(0)), KeyClock::duration::zero());
}

// Three sorts of input are held when the discard comes: a settled Escape, two ready letters and an
// unfinished ESC [. Asking at 100 ms, long after the wait, would bring out the unfinished one as a
// key if it had been kept.
TEST(KeyReader, DiscardingForgetsEverything) {
    KeyReader reader;
    feedBytes(reader, "\x1b", at(0));
    feedBytes(reader, "xy\x1b[", at(50)); // the first ESC is settled as Escape
    discardKeys(reader);
    EXPECT_EQ(nextKey(reader, at(100)), "");
    feedBytes(reader, "q", at(101));
    EXPECT_EQ(nextKey(reader, at(101)), "q");
}
