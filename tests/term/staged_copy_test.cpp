// The copy of DSZ that a staged transfer makes and deletes, with the real kcmd running
// every command: whatever the settings and the directories look like, a dsz.com that
// was there before the run is neither deleted nor changed, and no copy stays behind.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr char kUpload[] = "What is the pathname for the files you wish to upload?? ";

// Command lines hold at most 124 characters: the scratch directory is reached through
// a short link in /tmp, and s names it.
struct Desk {
    Scratch dir;
    std::string top, s;
    std::string log = dir.file("dsz.log");
    ParamDat params;
    std::vector<std::string> unmount;

    Desk() {
        char name[] = "/tmp/kc.XXXXXX";
        top = ::mkdtemp(name) ? name : "";
        s = top + "/s";
        EXPECT_EQ(::symlink(dir.path.c_str(), s.c_str()), 0);
        for (const auto& [file, text] : std::map<std::string, std::string>{
                 {"TTYPE.BSV", "MAIN-SCREEN"}, {"batch.bsv", "BATCH-SCREEN"}})
            writeScreenRows(dir.file(file), 160 * 2, {text}, 0x07);
        for (const char* sub : {"COMM", "STAGE", "OUT"})
            fs::create_directory(dir.file(sub));
        writeDsz("COMM/dsz.com", "home");
        params.dszPathFlag = "NO";
        params.homeDir = s + "/COMM";
        params.dszStageDir = s + "/STAGE";
    }
    ~Desk() {
        for (const std::string& point : unmount)
            ::umount(point.c_str());
        ::unlink(s.c_str());
        ::rmdir(top.c_str());
    }
    // A DSZ that notes where it ran, which one it was and what it was given.
    void writeDsz(const std::string& name, const std::string& which) {
        writeFile(dir.file(name),
                  "#!/bin/sh\necho \"" + which + " $(pwd -P) $*\" >> '" + log + "'\n");
        fs::permissions(dir.file(name), fs::perms(0755));
    }
};

// Every dsz.com under the scratch directory (letters without case), with its bytes and
// identity; links are listed as links, not followed.
std::map<std::string, std::string> dszFiles(const Desk& d) {
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(d.dir.path)) {
        std::string name = e.path().filename().string();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "dsz.com" && name != "nowhere") continue;
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        found[e.path().string()] =
            (S_ISLNK(st.st_mode) ? "link " + fs::read_symlink(e.path()).string()
                                 : readFile(e.path().string())) +
            " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_nsec);
    }
    return found;
}

struct Outcome {
    std::string screen; // as the run left it
    std::string output; // all it wrote: a finished staged run clears the screen
    ExitStatus status;
};

// Runs the staged transfer of key ("8" receive, "9" send with replies) with every
// command through the real kcmd; answers a failure stop's key request.
Outcome run(Desk& d, const char* key, const std::vector<std::string>& replies = {}) {
    writeParamDat(d.dir, d.params);
    TermOptions options = kestraOptions(d.dir);
    setEnv(options, "KESTRA_RECORD_EXEC", kKcmdPath);
    setEnv(options, "PATH", "/usr/bin:/bin");
    Term t(options);
    EXPECT_TRUE(t.waitForText("MAIN-SCREEN"));
    t.sendKeys("B");
    EXPECT_TRUE(t.waitForText("BATCH-SCREEN"));
    t.sendKeys(key);
    const char* questions[] = {kUpload, "Filename(s)? "};
    for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_TRUE(t.waitForText(questions[i])) << t.describe();
        t.sendKeys(replies[i] + "\r");
    }
    t.waitUntil([&] { return t.exited() || t.text().find("Hit any key") != std::string::npos; });
    if (!t.exited()) t.sendKeys("k");
    EXPECT_TRUE(t.waitForExit()) << t.describe();
    return {t.text(), t.output(), t.exitStatus()};
}

} // namespace

TEST(StagedCopy, TheDszThatWasThereIsNeverDeletedOrChangedAndNoCopyStays) {
    struct Case {
        const char* name;
        std::function<void(Desk&)> prepare;
        const char* key;
        std::vector<std::string> replies;
        const char* ranAs; // "home STAGE" and the like: the DSZ that ran, and where; "" none
        const char* screenHas;
    } cases[] = {
        {"a copy into the stage, deleted afterwards", [](Desk&) {}, "8", {}, "home STAGE", ""},
        {"stage is homeDir",
         [](Desk& d) { d.params.dszStageDir = d.params.homeDir; },
         "8",
         {},
         "home COMM",
         ""},
        {"stage is homeDir in other letter case and separators",
         [](Desk& d) { d.params.dszStageDir = d.s + "\\comm"; },
         "8",
         {},
         "home COMM",
         ""},
        {"stage is homeDir with a trailing separator",
         [](Desk& d) { d.params.dszStageDir = d.params.homeDir + "\\"; },
         "8",
         {},
         "home COMM",
         ""},
        {"stage is homeDir through ..",
         [](Desk& d) { d.params.dszStageDir = d.s + "/STAGE/../COMM"; },
         "8",
         {},
         "home COMM",
         ""},
        {"stage is a link to homeDir",
         [](Desk& d) {
             fs::create_directory_symlink("COMM", d.dir.file("LINK"));
             d.params.dszStageDir = d.s + "/LINK";
         },
         "8",
         {},
         "home COMM",
         ""},
        {"homeDir's dsz.com is a link to the stage's",
         [](Desk& d) {
             fs::remove(d.dir.file("COMM/dsz.com"));
             d.writeDsz("STAGE/dsz.com", "stage");
             fs::create_symlink("../STAGE/dsz.com", d.dir.file("COMM/dsz.com"));
         },
         "8",
         {},
         "stage STAGE",
         ""},
        {"the stage's dsz.com is a link to homeDir's",
         [](Desk& d) { fs::create_symlink("../COMM/dsz.com", d.dir.file("STAGE/dsz.com")); },
         "8",
         {},
         "home STAGE",
         ""},
        {"the stage holds a dsz.com of its own",
         [](Desk& d) { d.writeDsz("STAGE/DSZ.COM", "own"); },
         "8",
         {},
         "own STAGE",
         "DSZ.COM is already in"},
        {"empty homeDir, stage . holding dsz.com",
         [](Desk& d) {
             d.writeDsz("dsz.com", "run");
             d.params.homeDir = "";
             d.params.dszStageDir = ".";
         },
         "8",
         {},
         "run s",
         "Path not found"},
        {"missing homeDir, stage .",
         [](Desk& d) {
             d.writeDsz("dsz.com", "run");
             d.params.homeDir = d.s + "/GONE";
             d.params.dszStageDir = ".";
         },
         "8",
         {},
         "run s",
         "Path not found"},
        {"missing homeDir, stage elsewhere",
         [](Desk& d) { d.params.homeDir = d.s + "/GONE"; },
         "8",
         {},
         "",
         "Path not found"},
        {"stage that does not exist",
         [](Desk& d) { d.params.dszStageDir = d.s + "/NOWHERE"; },
         "8",
         {},
         "",
         "Path not found"},
        {"stage that names a file",
         [](Desk& d) {
             writeFile(d.dir.file("nowhere"), "a file");
             d.params.dszStageDir = d.s + "/nowhere";
         },
         "8",
         {},
         "",
         "Path not found"},
        {"send from the starting directory into it",
         [](Desk& d) { d.writeDsz("dsz.com", "run"); },
         "9",
         {".", "A"},
         "run s",
         ""},
        {"send into homeDir from a directory with another dsz.com",
         [](Desk& d) { d.writeDsz("dsz.com", "run"); },
         "9",
         {"COMM", "A"},
         "home COMM",
         "dsz.com is already in COMM: that one is used and left in place"},
        {"send into a directory that does not exist",
         [](Desk& d) { d.writeDsz("dsz.com", "run"); },
         "9",
         {"NOWHERE"},
         "",
         "Path not found"},
        {"send whose DSZ command is too long: the copy is removed",
         [](Desk& d) { d.writeDsz("dsz.com", "run"); },
         "9",
         {"OUT", std::string(120, 'N')},
         "",
         "Illegal function call"},
        {"send ended by Ctrl+C at the names: the copy is removed",
         [](Desk& d) { d.writeDsz("dsz.com", "run"); },
         "9",
         {"OUT", "A\x03"},
         "",
         "*Break*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        c.prepare(d);
        std::map<std::string, std::string> before = dszFiles(d);
        Outcome outcome = run(d, c.key, c.replies);
        EXPECT_EQ(dszFiles(d), before) << outcome.screen;
        std::string ran = readFile(d.log);
        if (*c.ranAs == '\0') {
            EXPECT_EQ(ran, "");
        } else {
            std::string who = c.ranAs;
            std::string where = who.substr(who.find(' ') + 1);
            std::string expected = who.substr(0, who.find(' ')) + " " +
                                   (where == "s" ? d.dir.path : d.dir.file(where));
            EXPECT_EQ(ran.substr(0, expected.size() + 1), expected + " ") << ran;
        }
        EXPECT_NE(outcome.output.find(c.screenHas), std::string::npos) << outcome.output;
    }
}

// A bind mount makes the same directory under two names that are not links.
TEST(StagedCopy, AStageBindMountedOnHomeDirKeepsItsDsz) {
    Desk d;
    if (::geteuid() != 0 || ::mount(d.dir.file("COMM").c_str(), d.dir.file("STAGE").c_str(),
                                    nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need root";
    d.unmount.push_back(d.dir.file("STAGE"));
    std::map<std::string, std::string> before = dszFiles(d);
    Outcome outcome = run(d, "8");
    EXPECT_EQ(dszFiles(d), before) << outcome.screen;
    EXPECT_EQ(readFile(d.log).substr(0, 5), "home ");
    EXPECT_EQ(outcome.status.code, 0);
}

// kestra ended by a signal while DSZ runs from the copy: the copy goes with it.
TEST(StagedCopy, AKestraEndedWhileDszRunsLeavesNoCopy) {
    Desk d;
    writeFile(d.dir.file("COMM/dsz.com"), "#!/bin/sh\necho started >> '" + d.log + "'\nsleep 5\n");
    fs::permissions(d.dir.file("COMM/dsz.com"), fs::perms(0755));
    writeParamDat(d.dir, d.params);
    TermOptions options = kestraOptions(d.dir);
    setEnv(options, "KESTRA_RECORD_EXEC", kKcmdPath);
    Term t(options);
    ASSERT_TRUE(t.waitForText("MAIN-SCREEN"));
    t.sendKeys("B");
    ASSERT_TRUE(t.waitForText("BATCH-SCREEN"));
    t.sendKeys("8");
    ASSERT_TRUE(t.waitUntil([&] { return readFile(d.log) == "started\n"; })) << t.describe();
    EXPECT_TRUE(fs::exists(d.dir.file("STAGE/dsz.com")));
    t.sendSignal(SIGTERM);
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_FALSE(fs::exists(d.dir.file("STAGE/dsz.com")));
    EXPECT_TRUE(fs::exists(d.dir.file("COMM/dsz.com")));
}

// The DSZ that ran made its copy read-only (as DOS's ATTRIB +R would): the deletion refuses
// it with "Path/File access error", and the copy, this run's own, stays as it is; the DSZ
// in homeDir is untouched.
TEST(StagedCopy, ACopyMadeReadOnlyIsAPathFileAccessError) {
    Desk d;
    writeFile(d.dir.file("COMM/dsz.com"),
              "#!/bin/sh\necho \"ran $(pwd -P)\" >> '" + d.log + "'\nchmod a-w dsz.com\n");
    fs::permissions(d.dir.file("COMM/dsz.com"), fs::perms(0755));
    const std::map<std::string, std::string> before = dszFiles(d);
    Outcome outcome = run(d, "8");
    EXPECT_EQ(outcome.status.code, 1) << outcome.screen;
    EXPECT_NE(outcome.screen.find("Path/File access error in module KESTRA   at address "),
              std::string::npos)
        << outcome.screen;
    EXPECT_NE(outcome.screen.find("read-only"), std::string::npos) << outcome.screen;
    EXPECT_EQ(readFile(d.log), "ran " + fs::canonical(d.dir.file("STAGE")).string() + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(d.dir.file("STAGE/dsz.com").c_str(), &st), 0) << "the copy was deleted";
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(dszFiles(d).at(d.dir.file("COMM/dsz.com")), before.at(d.dir.file("COMM/dsz.com")));
}
