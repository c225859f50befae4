#include "standins/leftover_areas.h"
#include "standins/receive_dir.h"

#include <gtest/gtest.h>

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
        char pattern[] = "/tmp/standin-leftover-XXXXXX";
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

// A stand-in killed in the middle of a receive leaves its area; the next receive in that
// directory moves the files in as the killed run would have, and says so.
TEST(StandinLeftoverArea, TheNextReceiveRecoversIt) {
    TempDir dir;
    const std::string left = dir.path + "/.kestra-receive-dead01";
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
    found.erase(area.scratch.substr(dir.path.size() + 1)); // the new run's own area
    EXPECT_EQ(found, (std::set<std::string>{"NEW.DAT", "RESUMED", "COPIED", "OTHER"}));
    EXPECT_EQ(get(dir.path + "/NEW.DAT"), "partly received");
    EXPECT_EQ(get(dir.path + "/RESUMED"), "first half, second half");
    EXPECT_EQ(get(dir.path + "/COPIED"), "as it was");
    EXPECT_EQ(get(dir.path + "/OTHER"), "a file of its own");
    closeReceiveArea(area);
}

TEST(StandinLeftoverArea, TheAreaOfARunningStandinIsLeftAlone) {
    TempDir dir;
    const std::string busy = dir.path + "/.kestra-receive-busy01";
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
    EXPECT_EQ(names(dir.path), (std::set<std::string>{".kestra-receive-busy01"}));
    EXPECT_EQ(names(busy), (std::set<std::string>{"INCOMING"}));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    // Once its stand-in is gone, it is a leftover like any other.
    testing::internal::CaptureStderr();
    recoverLeftoverAreas(dir.path);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(names(dir.path), (std::set<std::string>{"INCOMING"}));
}
