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
        char pattern[] = "/tmp/standin-area-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    put(to, get(from));
    struct stat st {};
    stat(from.c_str(), &st);
    timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, to.c_str(), times, 0);
}

} // namespace

TEST(StandinReceiveArea, ReceivedFilesNeverReplaceExistingOnes) {
    TempDir dir;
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

TEST(StandinReceiveArea, ResumeContinuesPartialFilesOnly) {
    TempDir dir;
    put(dir.path + "/partial", "12345");
    put(dir.path + "/rewritten", "original text");
    put(dir.path + "/replaced", "abc");
    put(dir.path + "/untouched", "same");
    put(dir.path + "/resent", "whole");
    put(dir.path + "/bystander", "not sent");
    ReceiveArea area;
    ASSERT_TRUE(openReceiveArea(dir.path, true, area));
    EXPECT_TRUE(names(area.scratch).empty()); // nothing is copied before the sender names it
    // As the sender names them; a directory in the name is dropped, a name twice copied once.
    for (const char* sent : {"partial", "sub/rewritten", "replaced", "untouched", "resent",
                             "resent", "new", "..", "."})
        EXPECT_TRUE(keepResumeCopy(area, sent)) << sent;
    EXPECT_EQ(names(area.scratch),
              (std::set<std::string>{"partial", "rewritten", "replaced", "untouched", "resent"}));
    EXPECT_EQ(get(area.scratch + "/partial"), "12345");
    std::uint64_t before = receiveAreaSignature(area);
    // What a resuming receiver may do to the files it finds.
    put(area.scratch + "/partial", "123456789");
    put(area.scratch + "/rewritten", "other content");
    put(area.scratch + "/replaced", "xyz and more");
    put(area.scratch + "/resent", "whole");
    put(area.scratch + "/new", "n");
    EXPECT_NE(receiveAreaSignature(area), before);
    closeReceiveArea(area);
    EXPECT_EQ(names(dir.path), (std::set<std::string>{"partial", "rewritten", "replaced",
                                                      "untouched", "resent", "new", "bystander"}));
    EXPECT_EQ(get(dir.path + "/partial"), "123456789");
    EXPECT_EQ(get(dir.path + "/rewritten"), "original text");
    EXPECT_EQ(get(dir.path + "/replaced"), "abc");
    EXPECT_EQ(get(dir.path + "/untouched"), "same");
    EXPECT_EQ(get(dir.path + "/resent"), "whole");
    EXPECT_EQ(get(dir.path + "/bystander"), "not sent");
}

TEST(StandinReceiveArea, OnlyAResumeCopies) {
    TempDir dir;
    put(dir.path + "/A", "old");
    ReceiveArea area;
    ASSERT_TRUE(openReceiveArea(dir.path, false, area));
    EXPECT_TRUE(keepResumeCopy(area, "A"));
    EXPECT_TRUE(names(area.scratch).empty());
    closeReceiveArea(area);
}

TEST(StandinReceiveArea, RefusesADirectoryItCannotWrite) {
    ReceiveArea area;
    EXPECT_FALSE(openReceiveArea("/nonexistent/dir", false, area));
    EXPECT_TRUE(area.scratch.empty());
}

// A stand-in killed in the middle of a receive leaves its area; the next receive in that
// directory moves the files in as the killed run would have, and says so.
TEST(StandinLeftoverArea, TheNextReceiveRecoversIt) {
    TempDir dir;
    const std::string left = userAreas(dir.path) + "/dead01";
    ASSERT_EQ(mkdir(userAreas(dir.path).c_str(), 0700), 0);
    ASSERT_EQ(mkdir(left.c_str(), 0700), 0);
    put(left + "/NEW.DAT", "partly received");
    put(dir.path + "/RESUMED", "first half");
    put(left + "/RESUMED", "first half, second half");
    put(dir.path + "/COPIED", "as it was");
    copyAsAResumeDoes(dir.path + "/COPIED", left + "/COPIED");
    put(dir.path + "/OTHER", "a file of its own");
    put(left + "/OTHER", "something else entirely, and longer");

    testing::internal::CaptureStderr();
    ReceiveArea area;
    ASSERT_TRUE(openReceiveArea(dir.path, false, area));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("an interrupted transfer left files in " + left), std::string::npos)
        << said;

    std::set<std::string> found = names(dir.path);
    // The new run's own area is the only one left.
    EXPECT_EQ(names(userAreas(dir.path)),
              (std::set<std::string>{area.scratch.substr(area.scratch.rfind('/') + 1)}));
    found.erase(userAreas("").substr(2));
    EXPECT_EQ(found, (std::set<std::string>{"NEW.DAT", "RESUMED", "COPIED", "OTHER"}));
    EXPECT_EQ(get(dir.path + "/NEW.DAT"), "partly received");
    EXPECT_EQ(get(dir.path + "/RESUMED"), "first half, second half");
    EXPECT_EQ(get(dir.path + "/COPIED"), "as it was");
    EXPECT_EQ(get(dir.path + "/OTHER"), "a file of its own");
    closeReceiveArea(area);
    // The directory of the areas goes with the last one.
    EXPECT_EQ(names(dir.path), (std::set<std::string>{"NEW.DAT", "RESUMED", "COPIED", "OTHER"}));
}

// What holds the name of the areas' directory and is not the user's own directory is
// neither used nor touched.
TEST(StandinLeftoverArea, AForeignEntryInPlaceOfTheAreasIsRefused) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir.path + "/elsewhere").c_str(), 0700), 0);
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
        unlink(userAreas(dir.path).c_str());
    }
}

TEST(StandinLeftoverArea, TheAreaOfARunningStandinIsLeftAlone) {
    TempDir dir;
    const std::string busy = userAreas(dir.path) + "/busy01";
    ASSERT_EQ(mkdir(userAreas(dir.path).c_str(), 0700), 0);
    ASSERT_EQ(mkdir(busy.c_str(), 0700), 0);
    put(busy + "/INCOMING", "still coming");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        lockReceiveArea(busy);
        ssize_t n = write(ready[1], "x", 1);
        (void)n;
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    recoverLeftoverAreas(dir.path);
    EXPECT_EQ(names(dir.path), (std::set<std::string>{userAreas("").substr(2)}));
    EXPECT_EQ(names(busy), (std::set<std::string>{"INCOMING"}));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    // Once its stand-in is gone, it is a leftover like any other.
    testing::internal::CaptureStderr();
    recoverLeftoverAreas(dir.path);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(names(dir.path), (std::set<std::string>{"INCOMING"}));
}

TEST(StandinReceivedNames, ControlBytesBecomeUnderscores) {
    struct Case {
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
    mode_t old = umask(022);
    put(dir.path + "/run", "x");
    put(dir.path + "/a_b", "taken");
    put(dir.path + "/a\x1b"
                   "b",
        "sent");
    chmod((dir.path + "/run").c_str(), 06755);
    for (const std::string& name : names(dir.path))
        makeReceivedFilePlain(dir.path, name);
    umask(old);
    EXPECT_EQ(names(dir.path), (std::set<std::string>{"run", "a_b", "a_b.0"}));
    EXPECT_EQ(get(dir.path + "/a_b.0"), "sent");
    struct stat st {};
    ASSERT_EQ(stat((dir.path + "/run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}
