// Command lines run through the real kcmd binary in a fixture directory.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef KCMD_PATH
#error "KCMD_PATH must name the kcmd binary"
#endif

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, mode);
}

void writeScript(const fs::path& path, const std::string& body, fs::perms mode = fs::perms(0755)) {
    writeFile(path, "#!/bin/sh\n" + body + "\n", mode);
}

// Runs kcmd with `arguments` (after its own name) in `directory`, with PATH set
// to `path`; standard output and error go to files outside the fixture.
Outcome runKcmd(const std::vector<std::string>& arguments, const fs::path& directory,
                const std::string& path, const fs::path& captures,
                bool keyboardSignalsIgnored = false) {
    fs::path outFile = captures / "stdout", errFile = captures / "stderr";
    pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>("kcmd")};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(99);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        setenv("PATH", path.c_str(), 1);
        umask(022);
        signal(SIGINT, keyboardSignalsIgnored ? SIG_IGN : SIG_DFL);
        signal(SIGQUIT, keyboardSignalsIgnored ? SIG_IGN : SIG_DFL);
        execv(KCMD_PATH, argv.data());
        _exit(98);
    }
    int status = 0;
    waitpid(child, &status, 0);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return {code, readFile(outFile), readFile(errFile)};
}

const std::string kNotes = "line 1\r\nline 2\x1a\0tail\xff"s;
const std::string kLogArgs = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done";

// The fixture: the current directory "work" and a PATH directory "bin".
class Kcmd : public ::testing::Test {
  protected:
    void SetUp() override { freshFixture(); }
    void TearDown() override { fs::remove_all(root); }

    void freshFixture() {
        if (!root.empty()) fs::remove_all(root);
        std::string pattern = (fs::temp_directory_path() / "kcmd_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        work = root / "work";
        bin = root / "bin";
        fs::create_directories(work / "OUT");
        fs::create_directories(bin);
        fs::create_directories(root / "captures");

        writeFile(work / "Notes.TXT", kNotes);
        writeFile(work / "a.txt", "aaa");
        writeFile(work / "B.TXT", "bbb");
        writeFile(work / "c.dat", "ccc");
        writeFile(work / ".h.txt", "hidden");
        writeFile(work / "OUT" / "A.TXT", "old");
        writeScript(work / "tool.sh", "echo tool", fs::perms(0775));
        writeScript(work / "logargs", kLogArgs);
        writeScript(work / "prog", "echo here");
        writeScript(work / "dsz.com", "echo dsz \"$@\"");
        writeScript(work / "Mixed", "echo mixed");
        writeScript(work / "notexec", "echo not executable", fs::perms(0644));
        writeScript(work / "exit7", "exit 7");
        writeScript(work / "killed", "kill -TERM $$");
        writeScript(work / "crashes", "kill -SEGV $$");
        // A received file of DSZ's name arrives without execute permission: kcmd passes
        // over it to the dsz.com beside it.
        writeScript(work / "dsz", "echo received dsz", fs::perms(0644));
        ASSERT_EQ(mkfifo((work / "pipe").c_str(), 0644), 0);
        fs::create_symlink("nowhere/made.txt", work / "dangling");
        fs::create_symlink("c.dat", work / "to-c");
        writeFile(work / "garbage", "neither a script nor a program\n", fs::perms(0755));
        writeScript(bin / "prog", "echo bin");
        writeScript(bin / "notexec", "echo bin notexec");
        writeScript(bin / "onlyinpath", "echo only in path");
    }

    Outcome run(const std::vector<std::string>& arguments, const fs::path& directory = {},
                bool keyboardSignalsIgnored = false) {
        return runKcmd(arguments, directory.empty() ? work : directory, bin.string(),
                       root / "captures", keyboardSignalsIgnored);
    }

    fs::path root, work, bin;
};

std::set<std::string> namesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

int permissionsOf(const fs::path& path) {
    return static_cast<int>(fs::status(path).permissions() & fs::perms::all);
}

} // namespace

TEST_F(Kcmd, CommandLines) {
    struct Case {
        std::string line;
        int status;
        std::optional<std::string> out; // checked when given
        std::string errHas;             // "" expects an empty standard error
        std::function<void(const fs::path& work)> check;
    } cases[] = {
        {"type notes.txt", 0, kNotes, "", nullptr},
        {"TYPE \"NOTES.txt\"", 0, kNotes, "", nullptr},
        {"Type missing.txt", 1, "", "missing.txt", nullptr},
        {"copy tool.sh out", 0, "        1 file(s) copied\n", "",
         [](const fs::path& w) {
             EXPECT_EQ(readFile(w / "OUT" / "tool.sh"), readFile(w / "tool.sh"));
             EXPECT_EQ(permissionsOf(w / "OUT" / "tool.sh"), 0775);
         }},
        {"COPY tool.sh OUT\\T2", 0, "        1 file(s) copied\n", "",
         [](const fs::path& w) { EXPECT_EQ(permissionsOf(w / "OUT" / "T2"), 0775); }},
        // An existing file in other letter case is overwritten, not doubled.
        {"copy a.txt out", 0, "        1 file(s) copied\n", "",
         [](const fs::path& w) {
             EXPECT_EQ(readFile(w / "OUT" / "A.TXT"), "aaa");
             EXPECT_FALSE(fs::exists(w / "OUT" / "a.txt"));
         }},
        {"copy *.TXT OUT", 0, "        3 file(s) copied\n", "",
         [](const fs::path& w) {
             EXPECT_EQ(namesIn(w / "OUT"), (std::set<std::string>{"A.TXT", "B.TXT", "Notes.TXT"}));
             EXPECT_EQ(readFile(w / "OUT" / "Notes.TXT"), kNotes);
         }},
        {"copy out\\*.* .", 0, "        1 file(s) copied\n", "",
         [](const fs::path& w) {
             EXPECT_EQ(readFile(w / "a.txt"), "old");
             EXPECT_FALSE(fs::exists(w / "A.TXT"));
         }},
        {"copy *.zip OUT", 1, std::nullopt, "*.zip", nullptr},
        {"copy nodir\\*.txt OUT", 1, std::nullopt, "nodir", nullptr},
        {"copy missing.txt OUT", 1, std::nullopt, "missing.txt", nullptr},
        {"copy *.txt joined.txt", 1, std::nullopt, "joined.txt",
         [](const fs::path& w) { EXPECT_FALSE(fs::exists(w / "joined.txt")); }},
        {"copy a.txt new.txt", 0, "        1 file(s) copied\n", "",
         [](const fs::path& w) { EXPECT_EQ(readFile(w / "new.txt"), "aaa"); }},
        // Onto itself, however the target is written: refused, the file untouched.
        {"copy a.txt A.TXT", 1, std::nullopt, "File cannot be copied onto itself",
         [](const fs::path& w) { EXPECT_EQ(readFile(w / "a.txt"), "aaa"); }},
        {"copy a.txt .", 1, std::nullopt, "File cannot be copied onto itself",
         [](const fs::path& w) { EXPECT_EQ(readFile(w / "a.txt"), "aaa"); }},
        {"copy OUT\\..\\a.txt", 1, std::nullopt, "File cannot be copied onto itself",
         [](const fs::path& w) { EXPECT_EQ(readFile(w / "a.txt"), "aaa"); }},
        {"copy *.txt .", 1, std::nullopt, "File cannot be copied onto itself",
         [](const fs::path& w) {
             EXPECT_EQ(readFile(w / "a.txt"), "aaa");
             EXPECT_EQ(readFile(w / "Notes.TXT"), kNotes);
         }},
        // Only regular files and directories: nothing waits on a FIFO, nothing is made
        // through a link that leads nowhere; a link to a file is written through.
        {"copy a.txt pipe", 1, std::nullopt, "Not a file - pipe", nullptr},
        {"copy pipe OUT", 1, std::nullopt, "pipe",
         [](const fs::path& w) { EXPECT_EQ(namesIn(w / "OUT"), std::set<std::string>{"A.TXT"}); }},
        {"copy a.txt /dev/null", 1, std::nullopt, "Not a file - /dev/null", nullptr},
        {"copy a.txt dangling", 1, std::nullopt, "symbolic link to nothing",
         [](const fs::path& w) { EXPECT_FALSE(fs::exists(w / "nowhere")); }},
        {"copy a.txt to-c", 0, "        1 file(s) copied\n", "",
         [](const fs::path& w) {
             EXPECT_EQ(readFile(w / "c.dat"), "aaa");
             EXPECT_TRUE(fs::is_symlink(w / "to-c"));
         }},
        {"cls", 0, "\x1b[H\x1b[2J", "", nullptr},
        {"CLS", 0, "\x1b[H\x1b[2J", "", nullptr},
        // Programs: the current directory before PATH, suffixes and letters without case.
        {"prog", 0, "here\n", "", nullptr},
        {"onlyinpath", 0, "only in path\n", "", nullptr},
        {"dsz port 2 rz", 0, "dsz port 2 rz\n", "", nullptr},
        {"DSZ port 2 rz -r", 0, "dsz port 2 rz -r\n", "", nullptr},
        {"mixed", 0, "mixed\n", "", nullptr},
        {"notexec", 0, "bin notexec\n", "", nullptr},
        {"./PROG", 0, "here\n", "", nullptr},
        {"OUT\\..\\prog", 0, "here\n", "", nullptr},
        {"exit7", 7, "", "", nullptr},
        {"killed", 128 + SIGTERM, "", "killed: ended by signal 15 (Terminated)", nullptr},
        {"crashes x", 128 + SIGSEGV, "", "crashes: ended by signal 11 (Segmentation fault)",
         nullptr},
        {"garbage", 126, "", "Cannot run", nullptr},
        {"nosuchprogram x", 127, "", "nosuchprogram", nullptr},
        {"notes.txt", 127, "", "notes.txt", nullptr},
        {"out", 127, "", "out", nullptr},
        // Nothing but blanks and double quotes is special to kcmd.
        {"logargs a;b c|d > out.txt 2>err.txt <notes.txt $HOME `echo hi` * \"two  words\" \"\"", 0,
         "a;b\nc|d\n>\nout.txt\n2>err.txt\n<notes.txt\n$HOME\n`echo\nhi`\n*\ntwo  words\n\n", "",
         [](const fs::path& w) {
             EXPECT_FALSE(fs::exists(w / "out.txt"));
             EXPECT_FALSE(fs::exists(w / "err.txt"));
         }},
        {"logargs >log.txt", 0, ">log.txt\n", "",
         [](const fs::path& w) { EXPECT_FALSE(fs::exists(w / "log.txt")); }},
        {"", 0, "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        freshFixture();
        Outcome outcome = run({"/C", c.line});
        EXPECT_EQ(outcome.status, c.status);
        if (c.out) {
            EXPECT_EQ(outcome.out, *c.out);
        }
        if (c.errHas.empty()) {
            EXPECT_EQ(outcome.err, "");
        } else {
            EXPECT_NE(outcome.err.find(c.errHas), std::string::npos) << outcome.err;
        }
        if (c.check) c.check(work);
    }
}

TEST_F(Kcmd, SwitchAndLineArguments) {
    Outcome none = run({});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err, "");
    EXPECT_EQ(none.out, "");

    Outcome noSwitch = run({"cls"});
    EXPECT_EQ(noSwitch.status, 2);
    EXPECT_NE(noSwitch.err, "");
    EXPECT_EQ(noSwitch.out, "");

    EXPECT_EQ(run({"/c", "cls"}).out, "\x1b[H\x1b[2J");
    EXPECT_EQ(run({"/C", "prog"}).out, "here\n");
}

#ifdef __linux__
// kcmd ignores Ctrl+C and Ctrl+\ while it waits; the program gets them as kcmd got them.
TEST_F(Kcmd, ProgramGetsTheKeyboardSignalsKcmdWasStartedWith) {
    writeScript(work / "sigign",
                "while read -r key value; do [ \"$key\" = SigIgn: ] && echo \"$value\"; done "
                "</proc/$$/status\nexit 0");
    constexpr unsigned long kKeyboardSignals = 1ul << (SIGINT - 1) | 1ul << (SIGQUIT - 1);
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "started with them ignored" : "started with them at default");
        Outcome outcome = run({"/C", "sigign"}, {}, ignored);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const unsigned long mask = std::stoul(outcome.out, nullptr, 16);
        EXPECT_EQ(mask & kKeyboardSignals, ignored ? kKeyboardSignals : 0ul);
    }
}
#endif

// A staged receive: DSZ copied from its home into the transfer directory (names
// in other letter case, DOS separators), then found there before the one on PATH.
TEST_F(Kcmd, StagedTransferFindsTheCopyInTheCurrentDirectory) {
    fs::create_directories(work / "Comm");
    fs::create_directories(work / "Stage");
    writeScript(work / "Comm" / "dsz.com", "echo staged \"$@\"");
    writeScript(bin / "dsz.com", "echo wrong dsz");

    Outcome copy = run({"/C", "copy comm\\DSZ.COM STAGE"});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(namesIn(work / "Stage"), std::set<std::string>{"dsz.com"});

    Outcome dsz = run({"/C", "dsz port 2 rz"}, work / "Stage");
    EXPECT_EQ(dsz.status, 0) << dsz.err;
    EXPECT_EQ(dsz.out, "staged port 2 rz\n");
}

#ifdef __linux__
// A COPY that runs out of room removes what it wrote, whether it made the target or
// overwrote one, and says why; the program it would have copied can't be run half.
TEST_F(Kcmd, CopyOntoAFullDiskLeavesNoPartialTarget) {
    fs::path full = root / "full";
    fs::create_directories(full);
    if (geteuid() != 0 || mount("kcmd-test", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system needs root and tmpfs";
    writeFile(work / "big.com", std::string(300 * 1024, 'x'), fs::perms(0755));
    writeFile(full / "old.com", "old", fs::perms(0755));
    struct Case {
        const char* line;
        fs::path gone;
    } cases[] = {{"copy big.com ..\\full", full / "big.com"},
                 {"copy big.com ..\\full\\old.com", full / "old.com"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Outcome outcome = run({"/C", c.line});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find("No space left on device"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "        0 file(s) copied\n");
        EXPECT_FALSE(fs::exists(c.gone));
    }
    EXPECT_TRUE(namesIn(full).empty());
    umount(full.c_str());
}
#endif
