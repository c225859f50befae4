/*
 * Checks how the bytes a terminal sends become PC keys: ordinary characters, or extended keys
 * built from a code. Most tests hand a table to check, which runs decodeAll over each input and
 * compares the list of keys. decodeKey takes one key from the front of the bytes and says how many
 * it used; zero used means that the bytes so far are undecided and that more must come or the wait
 * must run out. The tests of cut strings and cursor reports call decodeKey directly, since they
 * look at the kind and the position as well.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::string ext(unsigned char code) {
    return extendedKey(code);
}
// Code 0 marks input that was recognised as one unit but names no key, so it is consumed without
// passing for anything typed.
const std::string kUnknown = extendedKey(0);
const std::string kEscape = "\x1b";

// Decodes the whole input the way the keyboard does: the bytes present are all
// there is, and with `timedOut` no more will come.
std::vector<std::string> decodeAll(std::string bytes, bool timedOut) {
    std::vector<std::string> keys;
    // The loop ends because each pass either removes at least one byte or breaks. What is left
    // after one key is decoded afresh, so a sequence that used too few or too many bytes shows up
    // as wrong keys behind it.
    while (!bytes.empty()) {
        DecodedKey key = decodeKey(bytes, timedOut);
        if (key.used == 0) {
            // The marker puts the wait itself into the list, so a table row can tell "undecided"
            // from "no key at all", which gives an empty list.
            keys.push_back("<more>");
            break;
        }
        keys.push_back(key.text);
        bytes.erase(0, key.used);
    }
    return keys;
}

struct Case {
    const char* name;
    std::string bytes;
    bool timedOut;
    std::vector<std::string> keys;
};

void check(const std::vector<Case>& cases) {
    // The row's name goes into the failure message, because the raw bytes would be hard to
    // recognise there.
    for (const Case& c : cases)
        EXPECT_EQ(decodeAll(c.bytes, c.timedOut), c.keys) << c.name;
}
} // namespace

// DEL and BS both give "\b", so callers see one Backspace. The code 0 row builds its string with a
// length, since a literal holding just that byte would convert to an empty string.
TEST(DecodeKey, OrdinaryBytesAreOneKeyEach) {
    check({
        {"letters", "aZ", false, {"a", "Z"}},
        {"enter tab ctrl+c ctrl+z", "\r\t\x03\x1a", false, {"\r", "\t", "\x03", "\x1a"}},
        {"backspace from DEL", "\x7f", false, {"\b"}},
        {"backspace as itself", "\b", false, {"\b"}},
        {"code 0 is one key", std::string(1, '\0'), false, {std::string(1, '\0')}},
        {"nothing", "", false, {}},
    });
}

// The same key can arrive in several forms, and each has to give the same code: Home comes as ESC
// [ H, ESC O H and ESC [ 1 ~. The codes of F5 to F10 run on without a gap, 0x3F to 0x44, but their
// sequence numbers go from 15 to 17, so one can't be computed from the other by a single offset.
TEST(DecodeKey, XtermAndVt220Keys) {
    check({
        {"arrows",
         "\x1b[A\x1b[B\x1b[C\x1b[D",
         false,
         {ext(scan::Up), ext(scan::Down), ext(scan::Right), ext(scan::Left)}},
        {"home end", "\x1b[H\x1b[F", false, {ext(scan::Home), ext(scan::End)}},
        {"SS3 home end arrows",
         "\x1bOH\x1bOF\x1bOA\x1bOD",
         false,
         {ext(scan::Home), ext(scan::End), ext(scan::Up), ext(scan::Left)}},
        {"SS3 F1-F4",
         "\x1bOP\x1bOQ\x1bOR\x1bOS",
         false,
         {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E)}},
        {"ins del pgup pgdn",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         false,
         {ext(scan::Ins), ext(scan::Del), ext(scan::PgUp), ext(scan::PgDn)}},
        {"VT220 home end", "\x1b[1~\x1b[4~", false, {ext(scan::Home), ext(scan::End)}},
        {"F5-F10",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         false,
         {ext(0x3F), ext(0x40), ext(0x41), ext(0x42), ext(0x43), ext(0x44)}},
        {"F11 F12", "\x1b[23~\x1b[24~", false, {ext(scan::F11), ext(scan::F12)}},
        {"old xterm F1-F4",
         "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
         false,
         {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E)}},
        {"shift tab", "\x1b[Z", false, {ext(0x0F)}},
    });
}

// These terminals change the last byte instead of adding a modifier number: a small letter for an
// arrow, or $, ^ or @ in place of ~. In the Linux form the second [ must not end the sequence,
// though it could be a final byte; otherwise ESC [ [ A would leave an "A" behind as a typed
// letter.
TEST(DecodeKey, RxvtAndLinuxConsoleKeys) {
    check({
        {"rxvt home end", "\x1b[7~\x1b[8~", false, {ext(scan::Home), ext(scan::End)}},
        {"rxvt shift arrows", "\x1b[a\x1b[d", false, {ext(scan::Up), ext(scan::Left)}},
        {"rxvt ctrl arrows", "\x1bOb\x1bOc", false, {ext(scan::Down), ext(scan::Right)}},
        {"rxvt shift ctrl forms",
         "\x1b[5$\x1b[3^\x1b[2@\x1b[24$",
         false,
         {ext(scan::PgUp), ext(scan::Del), ext(scan::Ins), ext(scan::F12)}},
        {"linux F1-F5",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         false,
         {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E), ext(0x3F)}},
    });
}

// The modifier is the number behind the semicolon and is dropped: 1;5A and a plain A both give Up,
// and 15;2~ gives the code of 15~, F5. In the old SS3 form the digit stands directly before the
// letter.
TEST(DecodeKey, ModifiersNameTheSameKey) {
    check({
        {"ctrl up", "\x1b[1;5A", false, {ext(scan::Up)}},
        {"shift F5", "\x1b[15;2~", false, {ext(0x3F)}},
        {"ctrl alt del", "\x1b[3;7~", false, {ext(scan::Del)}},
        {"shift F1 CSI", "\x1b[1;2P", false, {ext(scan::F1)}},
        {"old xterm shift F1", "\x1bO2P", false, {ext(scan::F1)}},
        {"ctrl end", "\x1b[1;5F", false, {ext(scan::End)}},
    });
}

// The letters behind the sequences show where consumption stops. In ESC [ 1 blank q z the blank
// belongs to the sequence and q ends it, so z is the first key left. A control byte is not
// swallowed: after ESC [ 12 the return still arrives as Enter.
TEST(DecodeKey, UnknownSequencesAreConsumedWhole) {
    check({
        {"unlisted number", "\x1b[99~x", false, {kUnknown, "x"}},
        {"F13", "\x1b[25~", false, {kUnknown}},
        {"private marker", "\x1b[?1;2cq", false, {kUnknown, "q"}},
        {"cursor report", "\x1b[12;40R", false, {kUnknown}},
        {"intermediate", "\x1b[1 qz", false, {kUnknown, "z"}},
        {"kitty key", "\x1b[97;5u", false, {kUnknown}},
        {"unlisted SS3", "\x1bOMa", false, {kUnknown, "a"}},
        {"linux unknown", "\x1b[[Zq", false, {kUnknown, "q"}},
        {"broken off by a control byte", "\x1b[12\r", false, {kUnknown, "\r"}},
    });
}

// The same bytes are decided differently by `timedOut`. ESC [ with nothing behind it becomes
// Alt+[, but once a number has come, as in ESC [ 1;5, it can't be an Alt key and gives one unknown
// key rather than loose digits.
TEST(DecodeKey, IncompleteSequencesWaitAndAreNeverTakenApart) {
    check({
        {"lone ESC waits", "\x1b", false, {"<more>"}},
        {"lone ESC timed out is Escape", "\x1b", true, {kEscape}},
        {"CSI waits", "\x1b[", false, {"<more>"}},
        {"CSI number waits", "\x1b[1;5", false, {"<more>"}},
        {"SS3 waits", "\x1bO", false, {"<more>"}},
        {"linux waits", "\x1b[[", false, {"<more>"}},
        {"keys before the wait", "ab\x1b[", false, {"a", "b", "<more>"}},
        {"truncated CSI timed out", "\x1b[1;5", true, {kUnknown}},
        {"truncated SS3 number", "\x1bO5", true, {kUnknown}},
        {"ESC [ alone is Alt+[", "\x1b[", true, {ext(0x1A)}},
        {"ESC O alone is Alt+O", "\x1bO", true, {ext(0x18)}},
    });
}

// ESC at once before a control byte is that key with Alt, never Escape: Escape ends runs.
TEST(DecodeKey, AltWithControlKeys) {
    // Two ESCs in a row need a look at what follows. ESC ESC [ A is one key, Up with Alt, but ESC
    // ESC [ 3;4R is Escape and then a report, because a report is not something typed with Alt.
    // With a letter behind them, or when the wait runs out, the two are Alt+Escape.
    check({
        {"Alt+Enter", "\x1b\r", false, {ext(0x1C)}},
        {"Alt+Backspace from DEL", "\x1b\x7f", false, {ext(0x0E)}},
        {"Alt+Backspace from BS", "\x1b\b", false, {ext(0x0E)}},
        {"Alt+Tab", "\x1b\t", false, {ext(0xA5)}},
        {"Alt+Ctrl+C has no PC code", "\x1b\x03", false, {kUnknown}},
        {"Alt+Ctrl+Space", std::string("\x1b\0", 2), false, {kUnknown}},
        {"Alt+Escape", "\x1b\x1b", true, {ext(0x01)}},
        {"ESC ESC waits for what follows", "\x1b\x1b", false, {"<more>"}},
        {"Alt+Escape then a letter", "\x1b\x1bq", false, {ext(0x01), "q"}},
        {"rxvt Alt+Up", "\x1b\x1b[A", false, {ext(scan::Up)}},
        {"rxvt Alt+F1", "\x1b\x1bOP", false, {ext(scan::F1)}},
        {"Alt+Up waits for its end", "\x1b\x1b[1;", false, {"<more>"}},
        {"Escape typed before a cursor report", "\x1b\x1b[3;4R", false, {kEscape, kUnknown}},
        {"Escape typed before a terminal string",
         "\x1b\x1bP1$r0m\x1b\\",
         false,
         {kEscape, kUnknown}},
        {"Alt with a stray continuation byte", "\x1b\x80x", false, {kUnknown, "x"}},
        {"Alt with a byte no character begins", "\x1b\xffx", false, {kUnknown, "x"}},
        {"Alt with an overlong lead", "\x1b\xc0\xaf", false, {kUnknown, kUnknown}},
        {"Alt with a broken character", "\x1b\xe2\x82q", false, {kUnknown, "q"}},
        {"Alt with a partial character waits", "\x1b\xe2\x82", false, {"<more>"}},
        {"Alt with a partial character timed out", "\x1b\xe2\x82", true, {kUnknown}},
    });
}

// Reports and answers a terminal sends (DCS, OSC, APC, PM, SOS) are one unknown key up
// to their ST or BEL, whatever they hold: never keys that start transfers or fill replies.
TEST(DecodeKey, TerminalStringsAreOneUnknownKey) {
    // The key behind each string proves that the end was found exactly. An ESC inside is undecided
    // until the next byte: a backslash completes the end mark, while in ESC ] lab ESC [ A the
    // second ESC begins a new sequence and Up survives.
    check({
        {"DECRQSS reply", "\x1bP1$r0m\x1b\\1", false, {kUnknown, "1"}},
        {"title report", "\x1b]lkestra 1 $r0m\x1b\\x", false, {kUnknown, "x"}},
        {"OSC colour reply with BEL", "\x1b]11;rgb:0000/0000/0000\x07k", false, {kUnknown, "k"}},
        {"OSC with ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\k", false, {kUnknown, "k"}},
        {"APC", "\x1b_Gi=1;OK\x1b\\a", false, {kUnknown, "a"}},
        {"PM",
         "\x1b^private\x07"
         "b",
         false,
         {kUnknown, "b"}},
        {"SOS", "\x1bXstart of string\x1b\\c", false, {kUnknown, "c"}},
        {"control bytes inside belong to it", "\x1bPa\rb\tc\x7f\x1b\\d", false, {kUnknown, "d"}},
        {"UTF-8 inside",
         "\x1b]l\xc3\xa9t\xc3\xa9\x07"
         "e",
         false,
         {kUnknown, "e"}},
        {"CAN cancels it", "\x1bP1$r\x18q", false, {kUnknown, "q"}},
        {"SUB cancels it", "\x1b]l\x1aq", false, {kUnknown, "q"}},
        {"an ESC breaks it off", "\x1b]lab\x1b[A", false, {kUnknown, ext(scan::Up)}},
        {"waits for its end", "\x1bP1$r0m", false, {"<more>"}},
        {"waits after an ESC that may begin ST", "\x1bP1$r0m\x1b", false, {"<more>"}},
        {"timed out without an end", "\x1bP1$r0m", true, {kUnknown}},
        {"two in a row", "\x1bP1$r0m\x1b\\\x1b]l\x07", false, {kUnknown, kUnknown}},
    });
}

// ESC P may begin a string, so it becomes Alt+P only when the wait runs out. ESC p begins nothing
// longer and gives the same code, 0x19, at once.
TEST(DecodeKey, AStringIntroducerAloneIsItsAltKey) {
    check({
        {"Alt+P", "\x1bP", true, {ext(0x19)}},
        {"Alt+p", "\x1bp", false, {ext(0x19)}},
        {"Alt+]", "\x1b]", true, {ext(0x1B)}},
        {"Alt+X", "\x1bX", true, {ext(0x2D)}},
        {"Alt+_ has no PC code", "\x1b_", true, {kUnknown}},
        {"ESC P waits", "\x1bP", false, {"<more>"}},
    });
}

// The limit bounds how long an unfinished string can be held back. One byte short of it, the
// decoder still waits; at the limit it gives up exactly that many bytes as one key.
TEST(DecodeKey, AStringLongerThanTheLimitIsCut) {
    // The introducer adds two bytes to the limit, so two of the letters are left over after the
    // cut; the caller has to deal with them.
    std::string bytes = "\x1bP" + std::string(kStringLimit, 'a');
    DecodedKey key = decodeKey(bytes, false);
    EXPECT_EQ(key.kind, KeyKind::StringCut);
    EXPECT_EQ(key.used, kStringLimit);
    EXPECT_EQ(key.text, kUnknown);
    EXPECT_EQ(decodeKey(bytes.substr(0, kStringLimit - 1), false).used, 0u);
}

// A report is exactly two numbers, neither empty, with no private marker, ending in R. F3 ends in
// R as well, so 1;5 fits both: it is reported as row 1, column 5, and its text is still the key
// code 0x3D for a caller that awaits no report.
TEST(DecodeKey, CursorReportsAreAKindOfTheirOwn) {
    struct Report {
        const char* name;
        std::string bytes;
        KeyKind kind;
        int row, column;
        std::string text;
    } cases[] = {
        {"report", "\x1b[12;40R", KeyKind::CursorReport, 12, 40, kUnknown},
        {"report at 1;5 is also Ctrl+F3", "\x1b[1;5R", KeyKind::CursorReport, 1, 5, ext(0x3D)},
        {"F3 alone", "\x1b[R", KeyKind::Key, 0, 0, ext(0x3D)},
        {"one number is no report", "\x1b[12R", KeyKind::Key, 0, 0, kUnknown},
        {"private marker is no report", "\x1b[?12;40R", KeyKind::Key, 0, 0, kUnknown},
        {"three numbers are no report", "\x1b[1;2;3R", KeyKind::Key, 0, 0, ext(0x3D)},
        {"an empty number is no report", "\x1b[;40R", KeyKind::Key, 0, 0, ext(0x3D)},
    };
    for (const Report& c : cases) {
        DecodedKey key = decodeKey(c.bytes, false);
        EXPECT_EQ(key.used, c.bytes.size()) << c.name;
        EXPECT_EQ(key.kind, c.kind) << c.name;
        EXPECT_EQ(key.text, c.text) << c.name;
        // Row and column are compared for reports alone; the zeros in the other rows just fill the
        // table.
        if (c.kind == KeyKind::CursorReport) {
            EXPECT_EQ(key.row, c.row) << c.name;
            EXPECT_EQ(key.column, c.column) << c.name;
        }
    }
}

// The codes follow the rows of the keyboard, not the alphabet: Q is 0x10 and P, nine keys to its
// right, 0x19; likewise 1 is 0x78 and 0 is 0x81. Some literals are split behind \x1b because a
// following "a" or digit would be read as part of the hex escape.
TEST(DecodeKey, AltKeysGiveThePcAltCodes) {
    check({
        {"Alt+Q and Alt+P", "\x1bq\x1bp", false, {ext(0x10), ext(0x19)}},
        {"Alt+A and Alt+L",
         "\x1b"
         "a\x1bl",
         false,
         {ext(0x1E), ext(0x26)}},
        {"Alt+Z and Alt+M", "\x1bz\x1bm", false, {ext(0x2C), ext(0x32)}},
        {"shifted letters the same", "\x1bQ\x1bM", false, {ext(0x10), ext(0x32)}},
        {"Alt+1 and Alt+0",
         "\x1b"
         "1\x1b"
         "0",
         false,
         {ext(0x78), ext(0x81)}},
        {"Alt+- and Alt+=", "\x1b-\x1b=", false, {ext(0x82), ext(0x83)}},
        {"Alt+O then a blank", "\x1bO ", false, {ext(0x18), " "}},
        {"no PC Alt code", "\x1b!\x1b ", false, {kUnknown, kUnknown}},
        {"Alt with a UTF-8 character", "\x1b\xc3\xa9x", false, {kUnknown, "x"}},
        {"Alt+X is no string", "\x1bx", false, {ext(0x2D)}},
    });
}

// A character cut short after a valid start is one unknown key, as with E2 82. Where the second
// byte can't follow the first, each byte counts alone: ED A0 80 gives three unknown keys.
TEST(DecodeKey, Utf8Characters) {
    check({
        {"two bytes", "\xc3\xa9", false, {"\xc3\xa9"}},
        {"three bytes", "\xe2\x82\xac", false, {"\xe2\x82\xac"}},
        {"four bytes", "\xf0\x9f\x98\x80", false, {"\xf0\x9f\x98\x80"}},
        {"partial waits", "\xe2\x82", false, {"<more>"}},
        {"partial timed out", "\xe2\x82", true, {kUnknown}},
        {"broken by ASCII",
         "\xc3"
         "A",
         false,
         {kUnknown, "A"}},
        {"stray continuation", "\x80z", false, {kUnknown, "z"}},
        {"overlong", "\xc0\xaf", false, {kUnknown, kUnknown}},
        {"surrogate", "\xed\xa0\x80", false, {kUnknown, kUnknown, kUnknown}},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false, {kUnknown, kUnknown, kUnknown, kUnknown}},
    });
}
