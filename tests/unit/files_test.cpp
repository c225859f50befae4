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

// The whole file, through readFilePieces with pieces as large as it gives.
std::string readAll(std::string_view name, Where where = Where::here()) {
    std::string bytes;
    readFilePieces(
        name, false, kFilePieceLimit,
        [&](std::string_view piece) {
            bytes += piece;
            return kFilePieceLimit;
        },
        where);
    return bytes;
}

} // namespace

TEST_F(Files, ReadFilePiecesKeepsEveryByte) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    bytes += std::string(200000, 'x');
    writeFile("data.bin", bytes);
    EXPECT_EQ(readAll("data.bin"), bytes);
    writeFile("empty", "");
    EXPECT_EQ(readAll("empty"), "");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    writeFile("sub/inner.dat", "in");
    EXPECT_EQ(readAll("sub\\inner.dat"), "in");
    // Not the name as written: found the DOS way, without case.
    if (wildcardsAvailable()) {
        EXPECT_EQ(readAll("SUB\\Inner.DAT"), "in");
    }
    std::string start;
    readFilePieces("data.bin", false, 300, [&](std::string_view piece) {
        start += piece;
        return std::size_t{0};
    });
    EXPECT_EQ(start, bytes.substr(0, 300));
}

TEST_F(Files, ReadFilePiecesFailures) {
    writeFile("plain", "x");
    ASSERT_EQ(mkdir("dir", 0755), 0);
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    const auto here = Where::here();
    // A FIFO with no writer must end with a message, not wait.
    for (const char* name : {"missing", "", "nodir/x", "plain/x", "dir", "fifo"})
        expectFailure(inChild([&] { readAll(name, here); }), Failure::FileNotFound, here);
}

TEST_F(Files, ReadFilePiecesDeniedAccess) {
    ASSERT_EQ(chmod(path().c_str(), 0755), 0);
    writeFile("secret", "x", 0);
    const auto here = Where::here();
    ChildOutcome outcome = withoutPrivileges([&] { readAll("secret", here); });
    if (outcome.exitStatus == kSkipped) GTEST_SKIP() << "can't give up privileges";
    expectFailure(outcome, Failure::PathFileAccessError, here);
}

TEST_F(Files, ChangeDirFollowsTheName) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("sub/inner", 0755), 0);
    changeDir("sub\\inner");
    EXPECT_EQ(currentDirectory(), std::filesystem::canonical(path()).string() + "/sub/inner");
    changeDir("..\\..");
    EXPECT_EQ(currentDirectory(), std::filesystem::canonical(path()).string());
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
