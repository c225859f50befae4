#include "standins/receive_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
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
