#include "console/files.h"
#include "dos/names.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class Files : public ScratchDirectory {};

// Wildcards need the DOS name matching; without it only exact names are found.
bool wildcardsAvailable() {
    return wildcardMatch("*.TXT", "a.txt");
}

// Runs `body` in a child that is subject to file permissions; false when that can't be had.
ChildOutcome withoutPrivileges(const std::function<void()>& body) {
    return inChild([&] {
        if (!subjectToPermissions()) _exit(kSkipped);
        body();
    });
}

} // namespace

TEST_F(Files, ReadWholeFileKeepsEveryByte) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    bytes += std::string(200000, 'x');
    writeFile("data.bin", bytes);
    EXPECT_EQ(readWholeFile("data.bin"), bytes);
    writeFile("empty", "");
    EXPECT_EQ(readWholeFile("empty"), "");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    writeFile("sub/inner.dat", "in");
    EXPECT_EQ(readWholeFile("sub\\inner.dat"), "in");
    // Not the name as written: found the DOS way, without case.
    if (wildcardsAvailable()) {
        EXPECT_EQ(readWholeFile("SUB\\Inner.DAT"), "in");
    }
    std::string start;
    readFilePieces("data.bin", false, 300, [&](std::string_view piece) {
        start += piece;
        return std::size_t{0};
    });
    EXPECT_EQ(start, bytes.substr(0, 300));
}

TEST_F(Files, ReadWholeFileFailures) {
    writeFile("plain", "x");
    ASSERT_EQ(mkdir("dir", 0755), 0);
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    const auto here = Where::here();
    // A FIFO with no writer must end with a message, not wait.
    for (const char* name : {"missing", "", "nodir/x", "plain/x", "dir", "fifo"})
        expectFailure(inChild([&] { readWholeFile(name, here); }), Failure::FileNotFound, here);
}

TEST_F(Files, ReadWholeFileDeniedAccess) {
    ASSERT_EQ(chmod(path().c_str(), 0755), 0);
    writeFile("secret", "x", 0);
    const auto here = Where::here();
    ChildOutcome outcome = withoutPrivileges([&] { readWholeFile("secret", here); });
    if (outcome.exitStatus == kSkipped) GTEST_SKIP() << "can't give up privileges";
    expectFailure(outcome, Failure::PathFileAccessError, here);
}

TEST_F(Files, ChangeDirFollowsTheName) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("sub/inner", 0755), 0);
    changeDir("sub\\inner");
    EXPECT_TRUE(sameDirectory(".", path() + "/sub/inner"));
    EXPECT_EQ(currentDirectory(), std::filesystem::canonical(path()).string() + "/sub/inner");
    changeDir("..\\..");
    EXPECT_TRUE(sameDirectory(currentDirectory(), path()));
}

TEST_F(Files, ChangeDirFailures) {
    writeFile("plain", "x");
    const auto here = Where::here();
    // No drive letters: C:\X is an ordinary relative name, and there is none.
    for (const char* name : {"missing", "", "plain", "plain\\x", "C:\\X", "C:"}) {
        ChildOutcome outcome = inChild([&] {
            changeDir(name, here);
            _exit(3);
        });
        expectFailure(outcome, Failure::PathNotFound, here);
    }
}

TEST_F(Files, ChangeDirDeniedAccess) {
    ASSERT_EQ(chmod(path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir("locked", 0), 0);
    const auto here = Where::here();
    ChildOutcome outcome = withoutPrivileges([&] { changeDir("locked", here); });
    if (outcome.exitStatus == kSkipped) GTEST_SKIP() << "can't give up privileges";
    expectFailure(outcome, Failure::PathFileAccessError, here);
}

TEST_F(Files, DeleteFilesByExactName) {
    writeFile("dsz.com", "x");
    writeFile("other.com", "y");
    deleteFiles("dsz.com");
    EXPECT_FALSE(exists("dsz.com"));
    EXPECT_TRUE(exists("other.com"));
}

TEST_F(Files, DeleteFilesWithWildcards) {
    if (!wildcardsAvailable()) GTEST_SKIP() << "DOS name matching not built in";
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("dir.txt", 0755), 0);
    for (const char* name : {"a.txt", "B.TXT", "c.dat", ".hidden.txt", "sub/d.txt", "sub/e.dat"})
        writeFile(name, "x");
    deleteFiles("*.TXT");
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_FALSE(exists("B.TXT"));
    EXPECT_TRUE(exists("c.dat"));
    EXPECT_TRUE(exists(".hidden.txt"));
    EXPECT_TRUE(exists("dir.txt"));
    EXPECT_TRUE(exists("sub/d.txt"));
    deleteFiles("SUB\\*.*");
    EXPECT_FALSE(exists("sub/d.txt"));
    EXPECT_FALSE(exists("sub/e.dat"));
    deleteFiles("*.*");
    EXPECT_FALSE(exists("c.dat"));
    EXPECT_TRUE(exists(".hidden.txt"));
    EXPECT_TRUE(exists("dir.txt"));
    EXPECT_TRUE(exists("sub"));
}

TEST_F(Files, DeleteFilesFindingNothing) {
    writeFile(".hidden", "x");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    writeFile("plain", "x");
    const auto here = Where::here();
    std::vector<std::string> names = {"missing", "nodir\\plain", ".hidden", "sub", "plain\\x"};
    if (wildcardsAvailable()) names.insert(names.end(), {"*.txt", "nodir\\*.*", "SUB\\*.*", ".h*"});
    for (const std::string& name : names) {
        expectFailure(inChild([&] { deleteFiles(name, here); }), Failure::FileNotFound, here);
    }
    EXPECT_TRUE(exists(".hidden"));
    EXPECT_TRUE(exists("plain"));
}

TEST_F(Files, DeleteFilesRefusesReadOnlyFiles) {
    writeFile("ro.com", "x", 0444);
    const auto here = Where::here();
    expectFailure(inChild([&] { deleteFiles("ro.com", here); }), Failure::PathFileAccessError,
                  here);
    EXPECT_TRUE(exists("ro.com"));
}

TEST_F(Files, DeleteFilesKeepsWhatItDeletedBeforeAFailure) {
    if (!wildcardsAvailable()) GTEST_SKIP() << "DOS name matching not built in";
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
        writeFile(name, "x");
    std::vector<std::string> order = matchFiles("*.txt").paths;
    ASSERT_EQ(order.size(), 6u);
    // The read-only one somewhere in the middle of the directory order.
    const std::string readOnly = order[3];
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const auto here = Where::here();
    expectFailure(inChild([&] { deleteFiles("*.txt", here); }), Failure::PathFileAccessError, here);
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(exists(order[i]), i >= 3) << order[i];
}

TEST_F(Files, DeleteFilesDeniedByTheDirectory) {
    ASSERT_EQ(chmod(path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir("sub", 0755), 0);
    writeFile("sub/f.dat", "x");
    ASSERT_EQ(chmod("sub", 0555), 0);
    const auto here = Where::here();
    ChildOutcome outcome = withoutPrivileges([&] { deleteFiles("sub/f.dat", here); });
    if (outcome.exitStatus == kSkipped) GTEST_SKIP() << "can't give up privileges";
    expectFailure(outcome, Failure::PathFileAccessError, here);
    EXPECT_TRUE(exists("sub/f.dat"));
}

// A directory that can be searched and written but not listed: a name as written is
// deleted without a listing, and one in other letter case, which needs it, is not found.
TEST_F(Files, DeleteFilesTakesTheNameAsWrittenWithoutAListing) {
    ASSERT_EQ(chmod(path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir("stage", 0755), 0);
    writeFile("stage/dsz.com", "x");
    writeFile("stage/Other.com", "y");
    ASSERT_EQ(chmod("stage", 0333), 0);
    const auto here = Where::here();
    ChildOutcome outcome = withoutPrivileges([&] { deleteFiles("STAGE\\dsz.com", here); });
    if (outcome.exitStatus == kSkipped) GTEST_SKIP() << "can't give up privileges";
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.out;
    EXPECT_FALSE(exists("stage/dsz.com"));
    expectFailure(withoutPrivileges([&] { deleteFiles("stage/other.com", here); }),
                  Failure::FileNotFound, here);
    EXPECT_TRUE(exists("stage/Other.com"));
}

TEST_F(Files, SameDirectoryComparesTheDirectoriesThemselves) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("other", 0755), 0);
    ASSERT_EQ(symlink("sub", "link"), 0);
    writeFile("plain", "x");
    EXPECT_TRUE(sameDirectory(".", path()));
    EXPECT_TRUE(sameDirectory("sub", "other\\..\\sub"));
    EXPECT_TRUE(sameDirectory("link", "sub"));
    EXPECT_FALSE(sameDirectory("sub", "other"));
    EXPECT_FALSE(sameDirectory("sub", "missing"));
    EXPECT_FALSE(sameDirectory("missing", "missing"));
    EXPECT_FALSE(sameDirectory("plain", "plain"));
}
