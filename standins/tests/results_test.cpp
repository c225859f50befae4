/*
 * Checks the words a transfer leaves behind: the summary, the log lines and where they are
 * written, the progress text, and whether the run waits for a key. Reports are filled in by hand
 * and passed straight to the formatting functions, with no transfer run, and the expected text is
 * mostly compared whole, so a changed space or plural fails. The command lines and scripts for the
 * Kermit programs are checked here as well.
 */
#include "standins/report/own_progress.h"
#include "standins/report/pause.h"
#include "standins/report/transfer_report.h"
#include "standins/run/protocol_commands.h"

#include <gtest/gtest.h>

namespace {
using Lines = std::vector<std::string>;

// The summary prints where, the log prints fullPath; the two differ here so that a mix-up would
// show. A size of -1 means unknown.
FileReport file(const char* name, const char* where, std::int64_t bytes, const char* result,
                bool good) {
    FileReport f;
    f.name = name;
    f.where = where;
    f.fullPath = std::string("/home/u/") + where;
    f.bytes = bytes;
    f.result = result;
    f.good = good;
    return f;
}

// A good receive that tests take as it is or alter. Its numbers give 3000 + 1 = 3001 bytes in 4 s,
// shown as 750 bytes/s.
TransferReport receive() {
    TransferReport r;
    r.program = "dsz";
    r.protocol = "ZMODEM";
    r.port = 1;
    r.device = "/dev/ttyS0";
    r.seconds = 4;
    r.good = true;
    r.outcome = "complete";
    r.files = {file("a.zip", "in/a.zip", 3000, "received", true),
               file("b.txt", "in/b.txt.0", 1, "kept as b.txt.0", true)};
    return r;
}
} // namespace

TEST(StandinSummary, OneLineAFileThenTheTotals) {
    EXPECT_EQ(summaryLines(receive()),
              (Lines{"a.zip: 3000 bytes, in/a.zip, received",
                     "b.txt: 1 byte, in/b.txt.0, kept as b.txt.0",
                     "2 files received, 3001 bytes in 4.0 s (750 bytes/s): ZMODEM receive "
                     "complete"}));
    TransferReport refused;
    refused.protocol = "Kermit";
    refused.sending = true;
    refused.outcome = "refused: x.bin: No such file or directory";
    // The unknown size is not added to the total, which stays at 0 bytes, and a file that is not
    // good is not counted as sent. With no time passed, the rate is left out.
    refused.files = {file("x.bin", "x.bin", -1, "not sent", false)};
    EXPECT_EQ(summaryLines(refused),
              (Lines{"x.bin: size unknown, not sent",
                     "0 files sent, 0 bytes in 0.0 s: Kermit send refused: x.bin: No such file "
                     "or directory"}));
}

TEST(StandinTransferLog, OneTabSeparatedLineAFileWithPathAndBytes) {
    TransferReport r = receive();
    // A raw tab or newline would break the line into wrong fields or two records. The backslash is
    // escaped as well, so that a name containing the text \x09 can't be taken for one with a tab.
    r.files[0].fullPath = "/home/u/in/tab\there\\and\nline";
    EXPECT_EQ(logLines(r, "2026-01-02T03:04:05+00:00"),
              (Lines{"2026-01-02T03:04:05+00:00\tdsz ZMODEM\treceive\tport 1 /dev/ttyS0\t"
                     "/home/u/in/tab\\x09here\\x5Cand\\x0Aline\t3000\t4.0\treceived",
                     "2026-01-02T03:04:05+00:00\tdsz ZMODEM\treceive\tport 1 /dev/ttyS0\t"
                     "/home/u/in/b.txt.0\t1\t4.0\tkept as b.txt.0"}));
    // A run without files (a missing receive directory, an unavailable protocol) still
    // leaves its line.
    r.files.clear();
    // Direction, path and size each become "-", so the line keeps its number of fields, and the
    // run's outcome takes the place of a file's result.
    r.directionKnown = false;
    r.outcome = "refused: the protocol is not available";
    EXPECT_EQ(logLines(r, "T"), (Lines{"T\tdsz ZMODEM\t-\tport 1 /dev/ttyS0\t-\t-\t4.0\t"
                                       "refused: the protocol is not available"}));
}

TEST(StandinTransferLog, WhereTheLogIs) {
    // The log's own setting wins, then the state directory, then the home directory. An empty
    // setting counts as unset, a state directory that is not absolute is passed over, and with
    // nothing to go on the path is empty.
    struct Case {
        const char *log, *state, *home, *path;
    } cases[] = {
        {"/tmp/x.log", "/s", "/h", "/tmp/x.log"},
        {"", "/s", "/h", "/s/kestra/transfers.log"},
        {nullptr, nullptr, "/h", "/h/.local/state/kestra/transfers.log"},
        {nullptr, "relative", "/h", "/h/.local/state/kestra/transfers.log"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transferLogPath(c.log, c.state, c.home), c.path);
}

TEST(StandinPause, WhenTheRunWaitsForAKey) {
    // Values are matched by exact case. One that isn't known is reported as Invalid but still
    // waits after a failure, as the default does.
    struct Case {
        const char* value;
        PauseSetting setting;
        bool afterGood, afterFailure;
    } cases[] = {
        {nullptr, PauseSetting::Failure, false, true},
        {"", PauseSetting::Failure, false, true},
        {"failure", PauseSetting::Failure, false, true},
        {"always", PauseSetting::Always, true, true},
        {"never", PauseSetting::Never, false, false},
        {"NEVER", PauseSetting::Invalid, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        EXPECT_EQ(pauseSetting(c.value), c.setting);
        EXPECT_EQ(pauseWanted(c.setting, true), c.afterGood);
        EXPECT_EQ(pauseWanted(c.setting, false), c.afterFailure);
    }
}

TEST(StandinProtocolCommands, GkermitSpeaksOnItsStandardStreams) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(toolNames(ToolKind::KermitSend), (Words{"kermit", "gkermit"}));
    EXPECT_STREQ(toolPackage(ToolKind::KermitReceive), "ckermit or gkermit");
    // The device is not among the words, since this program talks over its standard streams. "a b"
    // stays one word, and "-c" gets a ./ so that it isn't read as an option.
    EXPECT_EQ(toolArguments(ToolKind::KermitSend, "gkermit", {"a b", "-c"}, "/dev/x", ""),
              (Words{"gkermit", "-i", "-q", "-P", "-s", "a b", "./-c"}));
    EXPECT_EQ(toolArguments(ToolKind::KermitReceive, "gkermit", {}, "/dev/x", "A.ZIP"),
              (Words{"gkermit", "-i", "-q", "-r", "-a", "A.ZIP"}));
    // Without a name to store under, -a is left out altogether instead of being given an empty
    // word.
    EXPECT_EQ(toolArguments(ToolKind::KermitReceive, "gkermit", {}, "/dev/x", ""),
              (Words{"gkermit", "-i", "-q", "-r"}));
    EXPECT_NE(kermitScript(ToolKind::KermitSend, 0).find("set transfer display crt\n"),
              std::string::npos);
    // The display is on unless the third argument turns it off, as the call above shows by
    // omitting it.
    EXPECT_NE(kermitScript(ToolKind::KermitSend, 0, false).find("set transfer display none\n"),
              std::string::npos);
}

TEST(StandinOwnProgress, BytesRateAndTimeLeft) {
    // In the second case 500 bytes in 2 s make 250 bytes/s, and the 500 still missing take 2 s
    // more. No rate is given before the first byte, no time left once the total is reached, and a
    // total of -1 drops the percentage too.
    struct Case {
        std::int64_t bytes;
        double seconds;
        std::int64_t total;
        const char* text;
    } cases[] = {
        {0, 0.5, 1000, "0 bytes of 1000 (0%)"},
        {500, 2, 1000, "500 bytes of 1000 (50%), 250 bytes/s, 2 s left"},
        {1000, 4, 1000, "1000 bytes of 1000 (100%), 250 bytes/s"},
        {9600, 1, -1, "9600 bytes, 9600 bytes/s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressText(c.bytes, c.seconds, c.total), c.text);
}
