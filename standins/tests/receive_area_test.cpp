/*
 * Drives receives against real temporary directories and checks which files, names and bytes end
 * up there. A test opens an area, announces files with noteFileHeader where a resume is involved,
 * writes into the scratch directory as the receiving program would, then closes the area, which
 * settles the files and fills the list of fates. The leftover tests build an abandoned area by
 * hand and let recoverLeftoverAreas settle it. Records of partial files stay on disk between runs,
 * so an earlier receive in the same directory decides what a later resume may continue.
 */
#include "standins/receive/leftover_areas.h"
#include "standins/receive/receive_area.h"
#include "standins/receive/received_names.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/standin-area-XXXXXX";
        path = mkdtemp(pattern);
    }
    // A failed ASSERT returns from the test early; doing the removal here clears the tree on that
    // way out too.
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Replaces whatever the file held but keeps its inode. The stream is a temporary, closed at the
// end of the statement, so the next line already sees all the bytes on disk.
void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Hidden entries are included, so an areas directory shows up in the result. The set makes
// comparisons independent of the order readdir gives. The directory has to exist.
std::set<std::string> names(const std::string& dir) {
    std::set<std::string> found;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            found.insert(e->d_name);
    closedir(d);
    return found;
}

// The copy a resume makes of a file: the same bytes and the same modification time.
void copyAsAResumeDoes(const std::string& from, const std::string& to) {
    // The bytes go first: writing them sets a new modification time, which the call below then
    // replaces with the original's.
    put(to, get(from));
    struct stat st {};
    stat(from.c_str(), &st);
    timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, to.c_str(), times, 0);
}

} // namespace

TEST(StandinReceiveArea, ReceivedFilesNeverReplaceExistingOnes) {
    TempDir dir;
    // A leaves its first numbered name free, while B and B.0 are both taken, so the new B has to
    // go on to B.1.
    put(dir.path + "/A", "old");
    put(dir.path + "/B.0", "taken");
    put(dir.path + "/B", "older");
    ReceiveArea area;
    ASSERT_TRUE(openReceiveArea(dir.path, false, area));
    EXPECT_EQ(names(dir.path).size(), 4u); // the area is one hidden directory
    put(area.scratch + "/A", "new");
    put(area.scratch + "/B", "newer");
    put(area.scratch + "/C", "fresh");
    closeReceiveArea(area);
    EXPECT_EQ(names(dir.path), (std::set<std::string>{"A", "A.0", "B", "B.0", "B.1", "C"}));
    EXPECT_EQ(get(dir.path + "/A"), "old");
    EXPECT_EQ(get(dir.path + "/A.0"), "new");
    EXPECT_EQ(get(dir.path + "/B"), "older");
    EXPECT_EQ(get(dir.path + "/B.0"), "taken");
    EXPECT_EQ(get(dir.path + "/B.1"), "newer");
    EXPECT_EQ(get(dir.path + "/C"), "fresh");
}

// A receive cut off in the middle of a file: what arrived is kept and recorded.
void leavePartial(const std::string& dir, const std::string& name, const std::string& part,
                  std::int64_t sentSize, std::int64_t sentDate) {
    ReceiveArea area;
    ASSERT_TRUE(openReceiveArea(dir, false, area));
    // The header is noted before any byte is written, as in a real transfer. The part is shorter
    // than sentSize, which is what makes the file a partial when the area closes.
    ASSERT_TRUE(noteFileHeader(area, name, sentSize, sentDate));
    put(area.scratch + "/" + name, part);
    closeReceiveArea(area);
}

// Looks a file up by the name it was sent under, not the one it was given: "anew" is found even
// when it was placed as anew.0. The pointer leads into area.settled and is good only while that
// list stays as it is; null means no such file was settled.
const FileFate* fateOf(const ReceiveArea& area, const std::string& name) {
    for (const SettledFile& file : area.settled)
        if (file.name == name) return &file.fate;
    return nullptr;
}

TEST(StandinReceiveArea, AResumeExtendsOnlyAPartialRecordedAsThisFile) {
    TempDir dir;
    testing::internal::CaptureStderr();
    // Three partials with the same announced size and date. Only "partial" will meet all the
    // conditions for a resume; the other two each break one.
    leavePartial(dir.path, "partial", "12345", 9, 1700000000);
    leavePartial(dir.path, "dated", "abc", 9, 1700000000);
    leavePartial(dir.path, "changed", "abc", 9, 1700000000);
    put(dir.path + "/changed", "abcd");              // the user's own since
    put(dir.path + "/tool", std::string(4096, 'x')); // never a partial
    put(dir.path + "/bystander", "not sent");
    ReceiveArea area;
    ASSERT_TRUE(openReceiveArea(dir.path, true, area));
    EXPECT_TRUE(names(area.scratch).empty()); // nothing is copied before the sender names it
    // The directory part of a sent name is dropped before the record is looked up, so this matches
    // "partial".
    EXPECT_TRUE(noteFileHeader(area, "sub/partial", 9, 1700000000));
    // One second off the recorded date is enough to make it another file, and nothing is copied
    // for it.
    EXPECT_TRUE(noteFileHeader(area, "dated", 9, 1700000001));
    EXPECT_TRUE(noteFileHeader(area, "changed", 9, 1700000000));
    EXPECT_TRUE(noteFileHeader(area, "tool", 4200, 1700000000));
    EXPECT_TRUE(noteFileHeader(area, "gone", 9, 1700000000));
    // A name that can't be a file is accepted without an error but puts nothing in the scratch
    // directory.
    EXPECT_TRUE(noteFileHeader(area, "..", 1, 0));
    EXPECT_EQ(names(area.scratch), (std::set<std::string>{"partial"}));
    EXPECT_EQ(get(area.scratch + "/partial"), "12345");
    // Taken while the scratch directory holds only the 5-byte copy. The writes below must change
    // it, since a growing receive has to be told from a stalled one.
    std::uint64_t before = receiveAreaSignature(area);
    // What the resuming receiver makes of them: the partial continued, the others whole.
    put(area.scratch + "/partial", "123456789");
    put(area.scratch + "/dated", "ABCDEFGHI");
    put(area.scratch + "/changed", "ABCDEFGHI");
    put(area.scratch + "/tool", std::string(4200, 'p'));
    put(area.scratch + "/gone", "ABCDEFGHI");
    EXPECT_NE(receiveAreaSignature(area), before);
    closeReceiveArea(area);
    std::string said = testing::internal::GetCapturedStderr();
    std::set<std::string> found = names(dir.path);
    // userAreas gives a path; without its first two characters, the one for an empty directory is
    // the bare entry name that names() lists. The records still kept there would otherwise upset
    // the comparison.
    found.erase(userAreas("").substr(2));
    EXPECT_EQ(found, (std::set<std::string>{"partial", "dated", "dated.0", "changed", "changed.0",
                                            "tool", "tool.0", "bystander", "gone"}));
    EXPECT_EQ(get(dir.path + "/partial"), "123456789");
    EXPECT_EQ(get(dir.path + "/dated"), "abc");
    EXPECT_EQ(get(dir.path + "/changed"), "abcd");
    EXPECT_EQ(get(dir.path + "/tool"), std::string(4096, 'x'));
    EXPECT_EQ(get(dir.path + "/tool.0"), std::string(4200, 'p'));
    ASSERT_NE(fateOf(area, "partial"), nullptr);
    EXPECT_EQ(*fateOf(area, "partial"), FileFate::Resumed);
    for (const SettledFile& file : area.settled) {
        if (file.name == "partial") {
            // The length of "12345", the part that was there before the resume.
            EXPECT_EQ(file.resumedFrom, 5);
        } else if (file.name == "gone") {
            // Nothing in the directory was called "gone", so it arrives as an ordinary new file
            // with nothing to explain. The others that were not resumed carry a note.
            EXPECT_TRUE(file.note.empty());
        } else {
            EXPECT_FALSE(file.note.empty()) << file.name;
        }
    }
    // Whole now: nothing is left recorded but the partials that were not resumed.
    EXPECT_EQ(names(userAreas(dir.path)).size(), 2u) << said;
}

TEST(StandinReceiveArea, AResumeThatRewritesThePartialIsDropped) {
    TempDir dir;
    testing::internal::CaptureStderr();
    // 1500 bytes hold one whole KiB, so a resume starts at 1024 and the last 476 bytes of the
    // partial are sent again.
    std::string part(1500, 'a');
    leavePartial(dir.path, "mixed", part, 3000, 1700000000);
    leavePartial(dir.path, "idle", part, 3000, 1700000000);
    leavePartial(dir.path, "anew", part, 3000, 1700000000);
    ReceiveArea area;
    ASSERT_TRUE(openReceiveArea(dir.path, true, area));
    for (const char* name : {"mixed", "idle", "anew"})
        EXPECT_TRUE(noteFileHeader(area, name, 3000, 1700000000));
    // lrzsz resumes at the last whole KiB: the bytes after it are the sender's.
    put(area.scratch + "/mixed", std::string(1024, 'a') + std::string(1976, 'b'));
    // Differs from the partial at its very first byte, so it counts as a complete new file and
    // goes beside the old one as anew.0.
    put(area.scratch + "/anew", std::string(3000, 'c'));
    closeReceiveArea(area);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get(dir.path + "/mixed"), part);
    EXPECT_EQ(get(dir.path + "/idle"), part);
    EXPECT_EQ(get(dir.path + "/anew"), part);
    EXPECT_EQ(get(dir.path + "/anew.0"), std::string(3000, 'c'));
    // The first 1024 bytes agree with the partial, but bytes 1024 to 1499 were 'a' and came back
    // as 'b'. The result is a blend of two files, so it is dropped and the partial stays as it
    // was.
    EXPECT_EQ(*fateOf(area, "mixed"), FileFate::Mixed);
    // The copy was left at its 1500 bytes, so there is nothing to put back and no second file
    // appears.
    EXPECT_EQ(*fateOf(area, "idle"), FileFate::NothingAdded);
    EXPECT_EQ(*fateOf(area, "anew"), FileFate::MoveIn);
    EXPECT_NE(said.find("mixed is not resumed: " + dir.path + "/mixed is not the beginning"),
              std::string::npos)
        << said;
}

TEST(StandinReceiveArea, ADateThatCannotBeTrueGivesTheTimeOfArrival) {
    TempDir dir;
    ReceiveArea area;
    ASSERT_TRUE(openReceiveArea(dir.path, false, area));
    struct Case {
        const char* name;
        time_t date;
        bool kept;
    } const cases[] = {{"old", 1000000000, true},
                       {"future", 15000000000, false},
                       {"epoch", 0, false},
                       {"nineteen79", 315532799, false}};
    for (const Case& c : cases) {
        put(area.scratch + "/" + c.name, "x");
        // Access time first, then modification time. They are set after the write, which would
        // otherwise reset them, and before the close, which judges them.
        timespec times[2] = {{c.date, 0}, {c.date, 0}};
        utimensat(AT_FDCWD, (area.scratch + "/" + c.name).c_str(), times, 0);
    }
    closeReceiveArea(area);
    time_t now = time(nullptr);
    for (const Case& c : cases) {
        struct stat st {};
        ASSERT_EQ(stat((dir.path + "/" + c.name).c_str(), &st), 0);
        if (c.kept) {
            EXPECT_EQ(st.st_mtime, c.date) << c.name;
        } else {
            // A minute of slack covers a slow run; the false dates lie decades or centuries away,
            // so none could pass by chance.
            EXPECT_LE(std::abs(st.st_mtime - now), 60) << c.name;
        }
    }
}

TEST(StandinReceiveArea, OnlyAResumeCopies) {
    TempDir dir;
    testing::internal::CaptureStderr();
    leavePartial(dir.path, "A", "ol", 3, 1700000000);
    // The text is not wanted, but the capture has to be ended: googletest allows only one at a
    // time.
    testing::internal::GetCapturedStderr();
    ReceiveArea area;
    ASSERT_TRUE(openReceiveArea(dir.path, false, area));
    // Name, size and date all match the record, so only the false given to openReceiveArea keeps
    // the copy from being made.
    EXPECT_TRUE(noteFileHeader(area, "A", 3, 1700000000));
    EXPECT_TRUE(names(area.scratch).empty());
    closeReceiveArea(area);
}

TEST(StandinReceiveArea, RefusesADirectoryItCannotWrite) {
    ReceiveArea area;
    EXPECT_FALSE(openReceiveArea("/nonexistent/dir", false, area));
    // An empty scratch path is how a caller sees that no area was made.
    EXPECT_TRUE(area.scratch.empty());
}

// A stand-in killed in the middle of a receive leaves its area; the next receive in that
// directory moves the files in as the killed run would have, and says so.
// A stand-in killed in the middle of a receive leaves its area; the next receive in that
// directory settles it as the killed run would have, and says so. Only a copy the run
// recorded as a resume's continues a file here; whatever else arrived is kept beside the
// files of its name, never dropped.
TEST(StandinLeftoverArea, TheNextReceiveRecoversIt) {
    TempDir dir;
    testing::internal::CaptureStderr();
    // Leaves 10 of 30 bytes and their record. It also creates the areas' directory, which the
    // mkdir below needs because mkdir makes no parents.
    leavePartial(dir.path, "RESUMED", "first half", 30, 1700000000);
    const std::string left = userAreas(dir.path) + "/dead01";
    ASSERT_EQ(mkdir(left.c_str(), 0700), 0);
    put(left + "/NEW.DAT", "partly received");
    copyAsAResumeDoes(dir.path + "/RESUMED", left + "/RESUMED");
    // The killed run's record: the sender's last file, copied for the resume.
    struct stat st {};
    ASSERT_EQ(stat((dir.path + "/RESUMED").c_str(), &st), 0);
    PartialRecord record;
    record.sentName = "RESUMED";
    record.sentSize = 30;
    record.sentDate = 1700000000;
    record.placedAs = "RESUMED";
    // Device, inode, size and modification time together pin the record to this very file in this
    // very state, so a file replaced or edited since would not match.
    record.device = st.st_dev;
    record.inode = st.st_ino;
    record.size = st.st_size;
    record.modifiedSeconds = st.st_mtim.tv_sec;
    record.modifiedNanoseconds = st.st_mtim.tv_nsec;
    // This mark is what sets RESUMED apart from COPIED below, which looks just like a resume's
    // copy but has no record.
    record.copied = true;
    put(left + ".rec", formatPartialRecord(record));
    // Now 23 bytes that begin with the recorded 10: further on, yet short of the announced 30, so
    // a record has to remain afterwards.
    put(left + "/RESUMED", "first half, second half");
    put(dir.path + "/COPIED", "as it was");
    // Same bytes and same date as the file already there. Without a record that proves nothing, so
    // it is kept as COPIED.0.
    copyAsAResumeDoes(dir.path + "/COPIED", left + "/COPIED");
    put(dir.path + "/OTHER", "a file of its own, 20 bytes");
    put(left + "/OTHER", "something else entirely, and longer");

    std::vector<SettledFile> recovered = recoverLeftoverAreas(dir.path);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("an interrupted transfer left files in " + left), std::string::npos)
        << said;
    // One entry for each file in the area; the .rec file beside it is not a received file and is
    // not counted.
    EXPECT_EQ(recovered.size(), 4u);
    std::set<std::string> found = names(dir.path);
    found.erase(userAreas("").substr(2));
    EXPECT_EQ(found, (std::set<std::string>{"NEW.DAT", "RESUMED", "COPIED", "COPIED.0", "OTHER",
                                            "OTHER.0"}));
    EXPECT_EQ(get(dir.path + "/NEW.DAT"), "partly received");
    EXPECT_EQ(get(dir.path + "/RESUMED"), "first half, second half");
    EXPECT_EQ(get(dir.path + "/COPIED"), "as it was");
    EXPECT_EQ(get(dir.path + "/COPIED.0"), "as it was");
    EXPECT_EQ(get(dir.path + "/OTHER"), "a file of its own, 20 bytes");
    EXPECT_EQ(get(dir.path + "/OTHER.0"), "something else entirely, and longer");
    // What is left is the record of the partial, resumed further but not yet whole.
    std::set<std::string> records = names(userAreas(dir.path));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(*records.begin(), partialRecordName("RESUMED"));
}

// What holds the name of the areas' directory and is not the user's own directory is
// neither used nor touched.
TEST(StandinLeftoverArea, AForeignEntryInPlaceOfTheAreasIsRefused) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir.path + "/elsewhere").c_str(), 0700), 0);
    // First a plain file, then a link to a directory the user does own, which would pass a check
    // that followed links.
    for (bool link : {false, true}) {
        if (link)
            ASSERT_EQ(symlink("elsewhere", userAreas(dir.path).c_str()), 0);
        else
            put(userAreas(dir.path), "a file");
        testing::internal::CaptureStderr();
        ReceiveArea area;
        EXPECT_FALSE(openReceiveArea(dir.path, false, area));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("is not this user's own directory"), std::string::npos) << said;
        EXPECT_TRUE(area.scratch.empty());
        EXPECT_TRUE(names(dir.path + "/elsewhere").empty());
        // Removes the file or the link itself, not the link's target, so the next round can put
        // its own entry there.
        unlink(userAreas(dir.path).c_str());
    }
}

TEST(StandinLeftoverArea, TheAreaOfARunningStandinIsLeftAlone) {
    TempDir dir;
    const std::string busy = userAreas(dir.path) + "/busy01";
    ASSERT_EQ(mkdir(userAreas(dir.path).c_str(), 0700), 0);
    ASSERT_EQ(mkdir(busy.c_str(), 0700), 0);
    put(busy + "/INCOMING", "still coming");
    // The child writes a byte once it has the lock, and the parent's read waits for it, so the
    // recovery can't run before the area is locked.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        lockReceiveArea(busy);
        ssize_t n = write(ready[1], "x", 1);
        (void)n;
        // Keeps the process, and with it the lock, alive until the kill. _exit runs no
        // destructors, so the child would not remove the parent's temporary directory.
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_TRUE(recoverLeftoverAreas(dir.path).empty());
    EXPECT_EQ(names(dir.path), (std::set<std::string>{userAreas("").substr(2)}));
    EXPECT_EQ(names(busy), (std::set<std::string>{"INCOMING"}));
    kill(holder, SIGKILL);
    // Waiting for the end of the process makes sure its lock is gone before the second recovery
    // looks.
    waitpid(holder, nullptr, 0);
    // Once its stand-in is gone, it is a leftover like any other.
    testing::internal::CaptureStderr();
    EXPECT_EQ(recoverLeftoverAreas(dir.path).size(), 1u);
    testing::internal::GetCapturedStderr();
    // The areas' directory goes too once nothing is left in it.
    EXPECT_EQ(names(dir.path), (std::set<std::string>{"INCOMING"}));
}

TEST(StandinReceivedNames, ControlBytesBecomeUnderscores) {
    struct Case {
        // std::string and not const char*, because one name contains a NUL that would cut a C
        // string short.
        std::string name, printable;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"a\x1b]2;t\x07"
         "b.txt",
         "a_]2;t_b.txt"},
        {std::string("n\0ul", 4), "n_ul"},
        {"del\x7f", "del_"},
        {"tab\tcr\r", "tab_cr_"},
        {"\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9.txt"}, // UTF-8 is kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(printableName(c.name), c.printable);
}

TEST(StandinReceivedNames, ReceivedFilesArrivePlainUnderFreeNames) {
    TempDir dir;
    // Fixed so that the mode expected below does not depend on who runs the test: 0666 less 022 is
    // 0644.
    mode_t old = umask(022);
    put(dir.path + "/run", "x");
    put(dir.path + "/a_b", "taken");
    put(dir.path + "/a\x1b"
                   "b",
        "sent");
    chmod((dir.path + "/run").c_str(), 06755);
    // names() has read the whole directory before the first rename, so a_b.0 is not visited in
    // turn.
    for (const std::string& name : names(dir.path))
        makeReceivedFilePlain(dir.path, name);
    umask(old);
    EXPECT_EQ(names(dir.path), (std::set<std::string>{"run", "a_b", "a_b.0"}));
    EXPECT_EQ(get(dir.path + "/a_b.0"), "sent");
    struct stat st {};
    ASSERT_EQ(stat((dir.path + "/run").c_str(), &st), 0);
    // The mask drops the file type but keeps the set-user-ID and set-group-ID bits, so the check
    // shows that these are gone along with the execute bits.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}
