// The transfer menus end to end: keys and answers in, command lines, bells and
// the end of the run out, through the real kestra and the recording interpreter.
#include "fixtures.h"
#include "menus/batch_menu.h"
#include "menus/recovery_menu.h"
#include "menus/single_menu.h"
#include "tests/example_params.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// A normal end rings three bells and then runs cls. The event lists are compared whole and in
// order, so a missing bell or an extra one fails a case.
const std::vector<Event> kFinishRun = {Bell, Bell, Bell, Cmd("cls")};
// JModem and CModem entries end without bells, with the cls alone.
const std::vector<Event> kFinishQuiet = {Cmd("cls")};
// After a staged DSZ transfer the bells ring but no cls follows, so the screen stays.
const std::vector<Event> kFinishStaged = {Bell, Bell, Bell};

// The left list is taken by value, so it can be extended and returned without changing the
// caller's list, and the shared endings stay constant.
std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two sets of bells in a row: three that belong to the transfer, then the three of the normal end.
// One command therefore gives eight events: the command, six bells and cls.
std::vector<Event> withBells(const std::string& command) {
    return std::vector<Event>{Cmd(command), Bell, Bell, Bell} + kFinishRun;
}

// The transfer adds no bells of its own, so five events are expected: the command, three bells and
// cls.
std::vector<Event> plain(const std::string& command) {
    return std::vector<Event>{Cmd(command)} + kFinishRun;
}

std::vector<Event> quiet(const std::string& command) {
    return std::vector<Event>{Cmd(command)} + kFinishQuiet;
}

// Each screen names itself, so a test can wait for the one it expects.
void writeScreens(const Scratch& dir) {
    const std::pair<const char*, const char*> screens[] = {
        {"TTYPE.BSV", "MAIN-SCREEN"},      {"single.bsv", "SINGLE-SCREEN"},
        {"batch.bsv", "BATCH-SCREEN"},     {"rate.bsv", "RATE-SCREEN"},
        {"recovr.bsv", "RECOVERY-SCREEN"},
    };
    for (const auto& [name, text] : screens)
        writeScreenRows(dir.file(name), 160 * 2, {text}, 0x07);
}

// The fields are matched by position, so exampleFields and the members of ParamDat must keep the
// same order. Tests take this set and then replace single members by name.
ParamDat exampleParams() {
    std::vector<std::string> f = exampleFields();
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
}

// What the user does: wait until the text is on the screen, then type the keys.
struct Step {
    // Left empty in the first step of a menu case, because menuThen puts the name of the menu's
    // screen there.
    std::string waitFor;
    std::string keys;
};

// The two runners fill different members. runKestra leaves screenBeforeEnd empty, and runWithKcmd
// leaves modeRestored false, so a test must look only at what its runner sets.
struct RunResult {
    std::vector<Event> events;
    std::string screenBeforeEnd; // the screen when the first event of the end came
    ExitStatus status;
    bool modeRestored;
};

// Types the steps into a fresh terminal and collects what came out. The checks are EXPECT because
// ASSERT needs a void function, so after a missed wait the keys are still sent and the run goes on
// to its exit check.
RunResult runKestra(const Scratch& dir, const std::vector<Step>& steps) {
    Term t(kestraOptions(dir));
    RunResult run{};
    for (const Step& step : steps) {
        EXPECT_TRUE(t.waitForText(step.waitFor)) << "waiting for " << step.waitFor << "\n"
                                                 << t.text();
        t.sendKeys(step.keys);
    }
    EXPECT_TRUE(t.waitForExit()) << t.text();
    // Read after the exit, so that the bells and the cls of the end are in the list too.
    run.events = t.events();
    run.status = t.exitStatus();
    run.modeRestored = sameMode(t.modeBefore(), t.modeAfter());
    return run;
}

// The main menu's key, then the steps in the menu, the first of them once the
// menu's screen is shown.
std::vector<Step> menuThen(const char* menuKey, const char* screen, std::vector<Step> steps) {
    // The first step gets its screen before the main menu's step is put in front of it; the other
    // way round, the main menu's step would be overwritten. With S, SINGLE-SCREEN and b, the
    // result is MAIN-SCREEN then S, SINGLE-SCREEN then b. The list must hold at least one step.
    steps.front().waitFor = screen;
    steps.insert(steps.begin(), Step{"MAIN-SCREEN", menuKey});
    return steps;
}

struct EntryCase {
    const char* name;
    std::vector<Step> steps; // after the menu's screen is shown
    std::vector<Event> events;
};

// Each case gets its own directory, screens and settings, so nothing a run writes reaches the next
// one. Status 0 and a restored terminal mode are expected of Escape as well as of a transfer.
void runEntries(const char* menuKey, const char* screen, const std::vector<EntryCase>& cases,
                const ParamDat& params) {
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeScreens(dir);
        writeParamDat(dir, params);
        RunResult run = runKestra(dir, menuThen(menuKey, screen, c.steps));
        EXPECT_EQ(run.events, c.events);
        EXPECT_EQ(run.status.code, 0);
        EXPECT_TRUE(run.modeRestored);
    }
}

// Every key of every row of the menu starts one of the cases at least, so a row
// added to a menu's table needs its case here.
void expectEveryKeyHasACase(const TransferMenu& menu, const std::vector<EntryCase>& cases) {
    for (const Transfer& row : menu.rows)
        for (char key : std::string_view(row.keys)) {
            // Only the first character of a case's first step counts: "f3" covers f, while "xZ9"
            // covers x and not 9. Upper and lower case are different keys here, so b and B need a
            // case each.
            bool found = false;
            for (const EntryCase& c : cases)
                found = found || (!c.steps.front().keys.empty() && c.steps.front().keys[0] == key);
            EXPECT_TRUE(found) << menu.imageFile << ": no case for the key " << key << " of "
                               << std::string_view(row.name);
        }
}
} // namespace

TEST(SingleMenu, EveryEntryGivesItsCommandLineAndItsEnd) {
    const Step speed2400{"RATE-SCREEN", "2"};
    const Step fileName{"Filename?", "A.ZIP\r"};
    // SuperK asks for the line speed before the file name, so its cases share this path of key,
    // speed and name, and differ in the key alone.
    auto superk = [&](const char* key) {
        return std::vector<Step>{{"", key}, speed2400, fileName};
    };
    std::vector<EntryCase> cases = {
        {"JModem send b", {{"", "b"}, fileName}, quiet("jmodem s2C:\\OUT\\A.ZIP")},
        {"JModem send B", {{"", "B"}, fileName}, quiet("jmodem s2C:\\OUT\\A.ZIP")},
        {"JModem receive a", {{"", "a"}, fileName}, quiet("jmodem r2C:\\IN\\A.ZIP")},
        {"JModem receive A", {{"", "A"}, fileName}, quiet("jmodem r2C:\\IN\\A.ZIP")},
        {"SuperK send d", superk("d"), withBells("superk p2 s2400 m ss f C:\\OUT\\A.ZIP")},
        {"SuperK send D", superk("D"), withBells("superk p2 s2400 m ss f C:\\OUT\\A.ZIP")},
        {"SuperK receive c", superk("c"), withBells("superk p2 s2400 m rs f C:\\IN\\A.ZIP")},
        {"SuperK receive C", superk("C"), withBells("superk p2 s2400 m rs f C:\\IN\\A.ZIP")},
        {"SuperK receive E", superk("E"), plain("superk p2 s2400 m rm f C:\\IN\\A.ZIP")},
        {"SuperK receive e", superk("e"), plain("superk p2 s2400 m rm f C:\\IN\\A.ZIP")},
        {"SuperK send F", superk("F"), plain("superk p2 s2400 m sm f C:\\OUT\\A.ZIP")},
        {"SuperK send f", superk("f"), plain("superk p2 s2400 m sm f C:\\OUT\\A.ZIP")},
        {"speed 1 is 1200",
         {{"", "f"}, {"RATE-SCREEN", "1"}, fileName},
         plain("superk p2 s1200 m sm f C:\\OUT\\A.ZIP")},
        {"speed 3 is 9600, typed ahead with the menu key",
         {{"", "f3"}, fileName},
         plain("superk p2 s9600 m sm f C:\\OUT\\A.ZIP")},
        {"unlisted keys are ignored",
         {{"", "xZ9\r \x1bOP\x1b[A"}, {"", "b"}, fileName},
         quiet("jmodem s2C:\\OUT\\A.ZIP")},
        {"Escape in the menu", {{"", "\x1b"}}, kFinishRun},
        {"Escape on the line-speed screen", {{"", "d"}, {"RATE-SCREEN", "\x1b"}}, kFinishRun},
    };
    expectEveryKeyHasACase(kSingleMenu, cases);
    runEntries("S", "SINGLE-SCREEN", cases, exampleParams());
}

// An answer to Pathname? is used just like a configured directory: put in front of the file name
// with no separator added, so D and A give DA. The lower-case s also shows that the main menu
// takes its key in both letter cases.
TEST(SingleMenu, PathnameIsAskedOnlyWhenTheReceiveDirectoryIsEmpty) {
    ParamDat empty = exampleParams();
    empty.receiveDir = "";
    runEntries("s", "SINGLE-SCREEN",
               {{"JModem receive asks Pathname first",
                 {{"", "a"}, {"Pathname?", "C:\\NEW\\\r"}, {"Filename?", "A.ZIP\r"}},
                 quiet("jmodem r2C:\\NEW\\A.ZIP")},
                {"SuperK receive: speed, then Pathname, then Filename",
                 {{"", "c"}, {"RATE-SCREEN", "2"}, {"Pathname?", "D\r"}, {"Filename?", "A\r"}},
                 withBells("superk p2 s2400 m rs f DA")}},
               empty);

    // The directory is set, so nothing is asked, though it lacks its closing backslash. C:\IN and
    // A.ZIP then become C:\INA.ZIP.
    ParamDat noSeparator = exampleParams();
    noSeparator.receiveDir = "C:\\IN";
    runEntries("S", "SINGLE-SCREEN",
               {{"the directory joins the name directly",
                 {{"", "a"}, {"Filename?", "A.ZIP\r"}},
                 quiet("jmodem r2C:\\INA.ZIP")}},
               noSeparator);
}

// Stops in the middle of a run to look at the screen, which runKestra cannot do, so it drives the
// terminal itself.
TEST(SingleMenu, TheLineSpeedScreenIsClearedBeforeTheFirstPrompt) {
    Scratch dir;
    writeScreens(dir);
    writeParamDat(dir, exampleParams());
    Term t(kestraOptions(dir));
    ASSERT_TRUE(t.waitForText("MAIN-SCREEN"));
    // Both keys go in one write, so the d is typed ahead of the single-file menu's screen.
    t.sendKeys("Sd");
    ASSERT_TRUE(t.waitForText("RATE-SCREEN"));
    t.sendKeys("2");
    ASSERT_TRUE(t.waitForText("Filename?"));
    // The prompt must stand alone in the top row, which shows that the screen was cleared and the
    // cursor taken back to the top.
    EXPECT_EQ(t.row(0), "Filename?");
    EXPECT_EQ(t.text().find("RATE-SCREEN"), std::string::npos) << t.text();
}

namespace {
// The batch examples: C:\OUT\ put in front of each name sent.
const std::vector<Step> kTwoNames = {
    {"Filename1?", "A.ZIP\r"}, {"Filename2?", "B.ZIP\r"}, {"Filename3?", "\r"}};
// What the answers of kTwoNames turn into: each name with its prefix, one space between them. The
// empty third answer ends the questions and adds nothing.
const char* const kTwoFiles = "C:\\OUT\\A.ZIP C:\\OUT\\B.ZIP";

// The key's step has no screen yet; menuThen fills it in later. The rest may be empty, for entries
// that start at once.
std::vector<Step> keyThen(const char* key, std::vector<Step> rest) {
    rest.insert(rest.begin(), Step{"", key});
    return rest;
}

} // namespace

TEST(BatchMenu, EveryEntryGivesItsCommandLineAndItsEnd) {
    const Step speed{"RATE-SCREEN", "2"};
    // A std::string, because two character pointers cannot be joined with + in the cases below.
    const std::string files = kTwoFiles;
    std::vector<EntryCase> cases = {
        {"0 Lynx receive", keyThen("0", {}), plain("lynx r /2 /s C:\\IN\\")},
        {"1 Lynx send", keyThen("1", kTwoNames), plain("lynx s /2 /s " + files)},
        {"2 BiModem receive", keyThen("2", {speed}), withBells("bimodem /b2400 /l2 /dC:\\IN\\")},
        {"3 BiModem send, one question and no prefix",
         keyThen("3", {speed, {"Filename(s)?", "A.ZIP B.ZIP\r"}}),
         withBells("bimodem /b2400 /l2 /uA.ZIP B.ZIP")},
        {"4 SuperK receive", keyThen("4", {speed}), withBells("superk p2 s2400 m rsb f C:\\IN\\")},
        {"5 SuperK send", keyThen("5", {speed, kTwoNames[0], kTwoNames[1], kTwoNames[2]}),
         withBells("superk p2 s2400 m ssb f " + files)},
        {"6 SuperK receive", keyThen("6", {speed}), withBells("superk p2 s2400 m rjb f C:\\IN\\")},
        {"7 SuperK send", keyThen("7", {speed, kTwoNames[0], kTwoNames[1], kTwoNames[2]}),
         withBells("superk p2 s2400 m sjb f " + files)},
        {"8 DSZ ZMODEM receive", keyThen("8", {}), plain("dsz port 2 rz C:\\DSZIN")},
        {"9 DSZ ZMODEM send", keyThen("9", kTwoNames), plain("dsz port 2 sz " + files)},
        {"A CModem receive", keyThen("A", {}), quiet("cmodem /port=2 /rx C:\\IN\\")},
        {"a CModem receive", keyThen("a", {}), quiet("cmodem /port=2 /rx C:\\IN\\")},
        {"B CModem send", keyThen("B", kTwoNames), quiet("cmodem /port=2 /tx " + files)},
        {"b CModem send", keyThen("b", kTwoNames), quiet("cmodem /port=2 /tx " + files)},
        {"C DSZ YMODEM-G receive", keyThen("C", {}), plain("dsz port 2 rb -g C:\\DSZIN")},
        {"c DSZ YMODEM-G receive", keyThen("c", {}), plain("dsz port 2 rb -g C:\\DSZIN")},
        {"D DSZ YMODEM send", keyThen("D", kTwoNames), plain("dsz port 2 sb " + files)},
        {"d DSZ YMODEM send", keyThen("d", kTwoNames), plain("dsz port 2 sb " + files)},
        {"E SuperK receive", keyThen("E", {speed}), plain("superk p2 s2400 m rmb f C:\\IN\\")},
        {"e SuperK receive", keyThen("e", {speed}), plain("superk p2 s2400 m rmb f C:\\IN\\")},
        {"F SuperK send", keyThen("F", {speed, kTwoNames[0], kTwoNames[1], kTwoNames[2]}),
         plain("superk p2 s2400 m smb f " + files)},
        {"f SuperK send", keyThen("f", {speed, kTwoNames[0], kTwoNames[1], kTwoNames[2]}),
         plain("superk p2 s2400 m smb f " + files)},
        {"Escape in the menu", keyThen("\x1b", {}), kFinishRun},
        {"Escape on the line-speed screen", keyThen("4", {{"RATE-SCREEN", "\x1b"}}), kFinishRun},
        {"unlisted keys are ignored", keyThen("GzX\r\x1b[15~", {{"", "0"}}),
         plain("lynx r /2 /s C:\\IN\\")},
    };
    expectEveryKeyHasACase(kBatchMenu, cases);
    runEntries("B", "BATCH-SCREEN", cases, exampleParams());
}

// With this flag set to yes, the names are not asked for one by one and get no prefix. Blanks at
// both ends of the answer are cut, but the two spaces between the names stay.
TEST(BatchMenu, WithoutUploadPrefixOneQuestionTakesTheWholeList) {
    ParamDat p = exampleParams();
    p.uploadDirFlag = "yes";
    runEntries("b", "BATCH-SCREEN",
               {{"9 with one list", keyThen("9", {{"File/Pathname(s)?", "  x.zip  y.zip \r"}}),
                 plain("dsz port 2 sz x.zip  y.zip")}},
               p);
}

// An empty port is not asked for and leaves its place empty: "/2" becomes "/", and "port 2 rz"
// becomes "port  rz" with two spaces. An empty directory is asked for once, and an empty answer is
// accepted, so the line then ends in a space.
TEST(BatchMenu, EmptySettingsAreAskedForOrLeftEmpty) {
    ParamDat p = exampleParams();
    p.portNumber = "";
    p.receiveDir = "";
    p.dszReceiveDir = "";
    runEntries("B", "BATCH-SCREEN",
               {{"empty port, Pathname asked", keyThen("0", {{"Pathname?", "C:\\R\r"}}),
                 plain("lynx r / /s C:\\R")},
                {"empty answer to Pathname", keyThen("A", {{"Pathname?", "\r"}}),
                 quiet("cmodem /port= /rx ")},
                {"DSZ receives ask for their own directory", keyThen("8", {{"Pathname?", "D\r"}}),
                 plain("dsz port  rz D")}},
               p);
}

TEST(RecoveryMenu, BothResumesAndEscape) {
    ParamDat p = exampleParams();
    // Without the closing backslash, to show that the directory goes into the resume command as it
    // is written.
    p.receiveDir = "C:\\IN";
    std::vector<EntryCase> cases = {
        {"1 Lynx resume", keyThen("1", {}), plain("lynx r /2 /r /s C:\\IN")},
        {"2 DSZ resume", keyThen("2", {}), plain("dsz port 2 rz -r C:\\DSZIN")},
        {"unlisted keys", keyThen("03x\r", {{"", "1"}}), plain("lynx r /2 /r /s C:\\IN")},
        {"Escape", keyThen("\x1b", {}), kFinishRun},
    };
    expectEveryKeyHasACase(kRecoveryMenu, cases);
    runEntries("F", "RECOVERY-SCREEN", cases, p);
    // Both directories are emptied for the second round, so each resume has to ask for its own.
    // The port keeps its value.
    p.receiveDir = "";
    p.dszReceiveDir = "";
    runEntries("f", "RECOVERY-SCREEN",
               {{"1 asks its directory", keyThen("1", {{"Pathname?", "C:\\R\r"}}),
                 plain("lynx r /2 /r /s C:\\R")},
                {"2 asks its directory, empty answer", keyThen("2", {{"Pathname?", "\r"}}),
                 plain("dsz port 2 rz -r ")}},
               p);
}

namespace {
const char* const kUploadQuestion = "What is the pathname for the files you wish to upload??";

// Follows symbolic links, so a path through the short name finds the real file. A failure of stat
// for another reason also counts as absent.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Fails if the directory is already there. The ASSERT leaves only this helper, so its caller
// carries on after a failure.
void makeDir(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

// A stand-in DSZ that notes where it ran and what it was given.
void writeDsz(const std::string& path, const std::string& log) {
    // pwd -P writes the real directory, without the short name's link, so tests compare the log
    // with paths under the Scratch directory. Lines are appended, so a second run of DSZ would
    // show as a second line.
    writeFile(path, "#!/bin/sh\necho \"$(pwd -P) $*\" >> '" + log + "'\n");
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

// Command lines hold at most 124 characters, so the directories of a staged
// transfer are reached through a short name in /tmp.
struct ShortName {
    std::string top;
    std::string path;
    explicit ShortName(const std::string& target) {
        // mkdtemp writes the chosen name into this array, so it has to be a writable copy and not
        // a pointer to the literal.
        char name[] = "/tmp/ks.XXXXXX";
        top = ::mkdtemp(name) ? name : "";
        path = top + "/s";
        EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    }
    // The link goes first, since rmdir removes only an empty directory. unlink takes away the link
    // and leaves its target alone.
    ~ShortName() {
        ::unlink(path.c_str());
        ::rmdir(top.c_str());
    }
};

// The members build on each other in the order they are declared: the link needs the directory,
// and the paths need the link. They are destroyed in reverse, so the link goes before the
// directory it points to. Keep this order when adding members.
struct Staging {
    Scratch dir;
    ShortName shortName{dir.path};
    std::string home = shortName.path + "/COMM";
    std::string stage = shortName.path + "/STAGE";
    std::string out = shortName.path + "/OUT";
    std::string log = dir.file("dsz.log");
    ParamDat params = exampleParams();

    Staging() {
        writeScreens(dir);
        makeDir(home);
        makeDir(stage);
        makeDir(out);
        // At the start the home directory holds the one dsz.com there is. Tests that need another
        // where the run starts write it themselves.
        writeDsz(home + "/dsz.com", log);
        // This value turns staging on: DSZ is copied into the transfer directory and run there.
        params.dszPathFlag = "NO";
        params.homeDir = home;
        params.dszStageDir = stage;
    }
    // The settings are written at each run and not in the constructor, so a test can change params
    // first, or run twice with the same directories.
    RunResult run(const char* menuKey, const char* screen, std::vector<Step> steps) {
        writeParamDat(dir, params);
        return runKestra(dir, menuThen(menuKey, screen, std::move(steps)));
    }
};
} // namespace

// With the recorder alone no command is carried out, so this test checks the command lines and not
// their effect on files.
TEST(StagedDsz, TheSixDszKeysAndTheResumeRunStagedWithTheirCommandLines) {
    struct Case {
        const char* menuKey;
        const char* screen;
        const char* key;
        bool send;
        const char* dszCommand;
    } cases[] = {
        {"B", "BATCH-SCREEN", "8", false, "dsz port 2 rz"},
        {"B", "BATCH-SCREEN", "C", false, "dsz port 2 rb -g"},
        {"B", "BATCH-SCREEN", "c", false, "dsz port 2 rb -g"},
        {"F", "RECOVERY-SCREEN", "2", false, "dsz port 2 rz -r"},
        {"B", "BATCH-SCREEN", "9", true, "dsz port 2 sz A.ZIP B.ZIP"},
        {"B", "BATCH-SCREEN", "D", true, "dsz port 2 sb A.ZIP B.ZIP"},
        {"B", "BATCH-SCREEN", "d", true, "dsz port 2 sb A.ZIP B.ZIP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menuKey) + c.key);
        Staging s;
        // The recorder copies nothing, so there is nothing to delete either.
        std::string copy = (c.send ? s.out : s.stage) + "/dsz.com";
        std::vector<Step> steps = {{"", c.key}};
        if (c.send) {
            steps.push_back({kUploadQuestion, s.out + "\r"});
            steps.push_back({"Filename(s)?", "A.ZIP B.ZIP\r"});
        }
        RunResult run = s.run(c.menuKey, c.screen, steps);
        // A send copies DSZ from the current directory by its bare name, while a receive names the
        // home directory, joined with a backslash. A receive gives "copy HOME\dsz.com STAGE", with
        // the two paths filled in.
        std::string copyCommand =
            c.send ? "copy dsz.com " + s.out : "copy " + s.home + "\\dsz.com " + s.stage;
        // The DSZ command holds no directory, neither a receive path nor a prefix before the
        // names, because it runs inside the transfer directory.
        std::vector<Event> expected = {Cmd(copyCommand), Cmd(c.dszCommand)};
        EXPECT_EQ(run.events, expected + kFinishStaged);
        EXPECT_EQ(run.status.code, 0);
        EXPECT_FALSE(exists(copy));
        EXPECT_TRUE(exists(s.home + "/dsz.com"));
    }
}

// The flag asks for staging here too, yet the Lynx entries must give the same single command and
// normal end as without it.
TEST(StagedDsz, OtherKeysDoNotLookAtTheFlag) {
    Staging s;
    RunResult run = s.run("B", "BATCH-SCREEN", {{"", "0"}});
    EXPECT_EQ(run.events, plain("lynx r /2 /s C:\\IN\\"));
    run = s.run("F", "RECOVERY-SCREEN", {{"", "1"}});
    EXPECT_EQ(run.events, plain("lynx r /2 /r /s C:\\IN\\"));
}

namespace {
// The real kcmd runs every command, through the recorder.
RunResult runWithKcmd(Staging& s, const char* menuKey, const char* screen,
                      std::vector<Step> steps) {
    // Written here, so changes to s.params must be made before the call.
    writeParamDat(s.dir, s.params);
    TermOptions options = kestraOptions(s.dir);
    // Has the recorder pass each command on to kcmd, so copies are really made and DSZ's script
    // really runs, while the events are still recorded.
    setEnv(options, "KESTRA_RECORD_EXEC", kKcmdPath);
    Term t(options);
    for (const Step& step : menuThen(menuKey, screen, std::move(steps))) {
        EXPECT_TRUE(t.waitForText(step.waitFor)) << step.waitFor << "\n" << t.text();
        t.sendKeys(step.keys);
    }
    RunResult run{};
    EXPECT_TRUE(t.waitForExit()) << t.text();
    run.events = t.events();
    run.status = t.exitStatus();
    // Taken after the exit, to show in the message when a status check fails.
    run.screenBeforeEnd = t.text();
    return run;
}
} // namespace

TEST(StagedDsz, RealCopiesRunInTheTransferDirectoryAndAreDeleted) {
    {
        SCOPED_TRACE("staged receive");
        Staging s;
        RunResult run = runWithKcmd(s, "B", "BATCH-SCREEN", {{"", "8"}});
        EXPECT_EQ(run.status.code, 0) << run.screenBeforeEnd;
        // The log proves three things at once: DSZ ran in the stage directory, got these
        // arguments, and ran exactly once.
        EXPECT_EQ(readFile(s.log), s.dir.file("STAGE") + " port 2 rz\n");
        EXPECT_FALSE(exists(s.stage + "/dsz.com"));
        EXPECT_TRUE(exists(s.home + "/dsz.com"));
    }
    {
        SCOPED_TRACE("staged send: DSZ is copied from where the run started");
        Staging s;
        // A send takes DSZ from the directory the run started in, so that directory needs a
        // dsz.com of its own besides the one at home.
        writeDsz(s.dir.file("dsz.com"), s.log);
        RunResult run =
            runWithKcmd(s, "B", "BATCH-SCREEN",
                        {{"", "9"}, {kUploadQuestion, "OUT\r"}, {"Filename(s)?", "A B\r"}});
        EXPECT_EQ(run.status.code, 0) << run.screenBeforeEnd;
        // The answer OUT was relative, and the log shows it was resolved against the directory the
        // run started in.
        EXPECT_EQ(readFile(s.log), s.dir.file("OUT") + " port 2 sz A B\n");
        EXPECT_FALSE(exists(s.out + "/dsz.com"));
        EXPECT_TRUE(exists(s.dir.file("dsz.com")));
    }
}

// When the stage directory is the home directory, the copy's target is the source itself, and
// deleting it afterwards would lose the user's only DSZ. Each case spells that one directory
// differently, so comparing the two settings as text would not be enough.
TEST(StagedDsz, ATransferDirectoryThatIsTheSourceKeepsItsDsz) {
    struct Case {
        const char* name;
        // A function and not a string, because the paths exist only once the case's own Staging
        // has been made.
        std::string (*stageFor)(const Staging&);
    } receives[] = {
        {"same name", [](const Staging& s) { return s.home; }},
        {"trailing separator", [](const Staging& s) { return s.home + "/"; }},
        {"dot segments", [](const Staging& s) { return s.home + "/./."; }},
        {"other letter case", [](const Staging& s) { return s.shortName.path + "/comm"; }},
        {"backslashes", [](const Staging& s) { return s.shortName.path + "\\COMM\\"; }},
        {"symbolic link",
         [](const Staging& s) {
             std::string link = s.shortName.path + "/LINK";
             EXPECT_EQ(::symlink(s.home.c_str(), link.c_str()), 0);
             return link;
         }},
    };
    for (const Case& c : receives) {
        SCOPED_TRACE(c.name);
        Staging s;
        s.params.dszStageDir = c.stageFor(s);
        RunResult run = runWithKcmd(s, "B", "BATCH-SCREEN", {{"", "8"}});
        EXPECT_EQ(run.status.code, 0) << run.screenBeforeEnd;
        EXPECT_TRUE(exists(s.home + "/dsz.com"));
        // However the directory was spelled, the log names the real COMM directory, so each
        // spelling led to the same place.
        EXPECT_EQ(readFile(s.log), s.dir.file("COMM") + " port 2 rz\n");
    }
    {
        SCOPED_TRACE("send from the directory the run started in");
        Staging s;
        writeDsz(s.dir.file("dsz.com"), s.log);
        // The answer "." is the starting directory, so for a send too the source and the target
        // are one file, which must survive.
        RunResult run = runWithKcmd(s, "B", "BATCH-SCREEN",
                                    {{"", "9"}, {kUploadQuestion, ".\r"}, {"Filename(s)?", "A\r"}});
        EXPECT_EQ(run.status.code, 0) << run.screenBeforeEnd;
        EXPECT_TRUE(exists(s.dir.file("dsz.com")));
        EXPECT_EQ(readFile(s.log), s.dir.path + " port 2 sz A\n");
    }
}

TEST(StagedDsz, ASendIntoTheHomeDirectoryKeepsItsDsz) {
    // The run starts where there is no dsz.com, so the copy finds nothing and the
    // only dsz.com in the send directory is DSZ's own.
    Staging s;
    // Here the source and the target differ by path, so comparing them does not protect the file:
    // DSZ may be deleted afterwards only if the run itself put it there. The failed copy does not
    // stop the transfer, which finds the dsz.com already in the send directory.
    RunResult run =
        runWithKcmd(s, "B", "BATCH-SCREEN",
                    {{"", "D"}, {kUploadQuestion, s.home + "\r"}, {"Filename(s)?", "A\r"}});
    EXPECT_EQ(run.status.code, 0) << run.screenBeforeEnd;
    EXPECT_TRUE(exists(s.home + "/dsz.com"));
    EXPECT_EQ(readFile(s.log), s.dir.file("COMM") + " port 2 sb A\n");
}

// The run is followed by hand, because the events have to be checked while the error message still
// waits for a key.
TEST(StagedDsz, AMissingStageDirectoryEndsWithPathNotFound) {
    Staging s;
    s.params.dszStageDir = s.shortName.path + "/NOWHERE";
    writeParamDat(s.dir, s.params);
    Term t(kestraOptions(s.dir));
    ASSERT_TRUE(t.waitForText("MAIN-SCREEN"));
    t.sendKeys("B");
    ASSERT_TRUE(t.waitForText("BATCH-SCREEN"));
    t.sendKeys("8");
    ASSERT_TRUE(t.waitForText("Path not found in module KESTRA")) << t.text();
    // The copy is recorded although its target is missing. The list ends there: no DSZ command was
    // sent, and no bells rang.
    EXPECT_EQ(t.events(),
              std::vector<Event>{Cmd("copy " + s.home + "\\dsz.com " + s.params.dszStageDir)});
    ASSERT_TRUE(t.waitForText("Hit any key to return to system")) << t.describe();
    t.sendKeys("k");
    ASSERT_TRUE(t.waitForExit());
    // After the key, the run ends with status 1, unlike an Escape from a menu, which gives 0.
    EXPECT_EQ(t.exitStatus().code, 1);
    EXPECT_TRUE(exists(s.home + "/dsz.com"));
}
