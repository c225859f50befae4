// Screen files and settings of a terabyte (sparse, so that they cost no disk) or far
// longer than what is read of them: the run fails cleanly or shows its screen, and
// kestra's memory does not grow with the file.
#include "fixtures.h"
#include "processes.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
constexpr off_t kTerabyte = off_t{1} << 40;

// The most memory the process has used (VmHWM), in KiB; -1 when it can't be read.
long peakMemoryKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
}

void growTo(const std::string& path, off_t size) {
    ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
}

// The nine settings with the ninth at the very end of a terabyte, after a hole.
void settingsAroundAHole(const Scratch& dir) {
    writeParamDat(dir, ParamDat{});
    std::string text = readFile(dir.file("param.dat"));
    std::size_t lastLine = text.rfind("\r\n", text.size() - 3) + 2;
    writeFile(dir.file("param.dat"), text.substr(0, lastLine));
    int fd = open(dir.file("param.dat").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string last = text.substr(lastLine);
    ASSERT_EQ(pwrite(fd, last.data(), last.size(), kTerabyte), static_cast<ssize_t>(last.size()));
    close(fd);
}

struct Case {
    const char* name;
    void (*setUp)(const Scratch&);
    const char* shown; // the screen shown, or the failure
    int code;
};

const Case kCases[] = {
    {"a screen file of a terabyte",
     [](const Scratch& dir) {
         writeParamDat(dir, ParamDat{});
         writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
         growTo(dir.file("TTYPE.BSV"), kTerabyte);
     },
     "MAIN-SCREEN", 0},
    {"a screen file that is a terabyte of nothing",
     [](const Scratch& dir) {
         writeParamDat(dir, ParamDat{});
         writeFile(dir.file("TTYPE.BSV"), "");
         growTo(dir.file("TTYPE.BSV"), kTerabyte);
         writeScreenRows(dir.file("single.bsv"), 160 * 2, {"SINGLE-SCREEN"}, 0x1E);
     },
     nullptr, 0},
    {"settings followed by a terabyte of nothing",
     [](const Scratch& dir) {
         writeParamDat(dir, ParamDat{});
         growTo(dir.file("param.dat"), kTerabyte);
         writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
     },
     "MAIN-SCREEN", 0},
    {"settings on both sides of a terabyte of nothing",
     [](const Scratch& dir) {
         settingsAroundAHole(dir);
         writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
     },
     "MAIN-SCREEN", 0},
    {"settings followed by 64 MiB of text that is never read",
     [](const Scratch& dir) {
         writeParamDat(dir, ParamDat{});
         std::string tail(1 << 20, 'x');
         std::ofstream out(dir.file("param.dat"), std::ios::app | std::ios::binary);
         for (int i = 0; i < 64; ++i)
             out << tail;
         writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
     },
     "MAIN-SCREEN", 0},
    {"settings that are a terabyte of nothing",
     [](const Scratch& dir) {
         writeFile(dir.file("param.dat"), "");
         growTo(dir.file("param.dat"), kTerabyte);
     },
     "Input past end of file", 1},
};
} // namespace

// What a run with files of ordinary size uses at its main menu.
long ordinaryPeakKiB() {
    Scratch dir;
    writeParamDat(dir, ParamDat{});
    writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
    Term t(kestraOptions(dir));
    if (!t.waitForText("MAIN-SCREEN")) return -1;
    std::optional<pid_t> kestra = processes::kestraPid();
    long peak = kestra ? peakMemoryKiB(*kestra) : -1;
    t.sendKeys("\x1b");
    t.waitForExit();
    return peak;
}

TEST(HugeFiles, FailCleanlyOrShowTheScreenInBoundedMemory) {
    const long ordinary = ordinaryPeakKiB();
    ASSERT_GT(ordinary, 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        c.setUp(dir);
        Term t(kestraOptions(dir));
        if (c.shown != nullptr) {
            ASSERT_TRUE(t.waitForText(c.shown)) << t.describe();
        } else {
            // Nothing to show: the menu waits, which a key it knows proves.
            t.sendKeys("S");
            ASSERT_TRUE(t.waitForText("SINGLE-SCREEN")) << t.describe();
        }
        std::optional<pid_t> kestra = processes::kestraPid();
        ASSERT_TRUE(kestra);
        long peak = peakMemoryKiB(*kestra);
        ASSERT_GT(peak, 0);
        // A few buffers more than an ordinary run at most, however big the file.
        EXPECT_LT(peak, ordinary + 8 * 1024) << "KiB at most in use; " << ordinary << " ordinarily";
        // A failure drops the keys typed before its request shows: the key waits for it.
        ASSERT_TRUE(c.code == 0 || t.waitForText("Hit any key to return to system"))
            << t.describe();
        t.sendKeys(c.code == 0 ? "\x1b" : "k");
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, c.code) << t.describe();
    }
}
