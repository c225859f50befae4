// Case-blind lookups: the name as written first, a directory read only when it is missing.
#include "dos/names.h"
#include "posix/programs.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

namespace {

class Lookup : public ScratchDirectory {
  protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        writeFile("probe", "");
        caseBlindFileSystem = exists("PROBE");
        unlink("probe");
    }
    bool caseBlindFileSystem = false;
};

const std::vector<std::string> kDszNames{"dsz", "dsz.com", "dsz.exe", "dsz.bat"};

} // namespace

TEST_F(Lookup, NameAsWrittenWinsOverOtherLetterCase) {
    if (caseBlindFileSystem) GTEST_SKIP() << "the file system here ignores letter case itself";
    ASSERT_EQ(mkdir("bin", 0755), 0);
    writeFile("bin/DSZ", "", 0755);     // "dsz" in other letter case
    writeFile("bin/dsz.com", "", 0755); // "dsz.com" as written
    writeFile("bin/Tool", "", 0755);
    writeFile("bin/tool.bat", "", 0644); // as written, but not executable
    writeFile("bin/data", "");
    writeFile("bin/DATA", "");

    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> entries;
    } cases[] = {
        {{"dsz.com", "DSZ.COM", "dsz", "Dsz"}, {"dsz.com", "dsz.com", "DSZ", "DSZ"}},
        {{"data", "DATA", "Data"}, {"data", "DATA", "data"}},
        {{"tool", "TOOL.BAT", "none"}, {"Tool", "tool.bat", ""}},
        {{"dsz.com", "data"}, {"dsz.com", "data"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> entries = findEntries("bin", c.names);
        EXPECT_EQ(entries, c.entries) << c.names[0];
    }

    // A program: every name as written in a directory before any in other letter case.
    EXPECT_EQ(findProgramIgnoringCase({"bin"}, kDszNames), "bin/dsz.com");
    EXPECT_EQ(findProgramIgnoringCase({"bin"}, {"DSZ.COM", "dsz"}), "bin/dsz.com");
    // When none is there as written, the names in order, without case.
    EXPECT_EQ(findProgramIgnoringCase({"bin"}, {"TOOL", "tool.com", "tool.exe", "tool.bat"}),
              "bin/Tool");
    EXPECT_EQ(findProgram({"bin"}, {"TOOL"}), "");
    // A directory earlier in the search path wins over a name as written in a later one.
    ASSERT_EQ(mkdir("first", 0755), 0);
    writeFile("first/Dsz.Exe", "", 0755);
    EXPECT_EQ(findProgramIgnoringCase({"first", "bin"}, kDszNames), "first/Dsz.Exe");
    EXPECT_EQ(findProgram({"first", "bin"}, kDszNames), "bin/dsz.com");
    EXPECT_EQ(findProgramIgnoringCase({"first", "bin"}, {"data"}), "");
}

// A directory that can be searched but not listed answers every name as written, and
// none in other letter case: the lookups find a name as written without reading it.
TEST_F(Lookup, NameAsWrittenNeedsNoListing) {
    if (caseBlindFileSystem) GTEST_SKIP() << "the file system here ignores letter case itself";
    ASSERT_EQ(chmod(path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir("unlisted", 0755), 0);
    writeFile("unlisted/dsz.com", "", 0755);
    writeFile("unlisted/Data.txt", "");
    ASSERT_EQ(chmod("unlisted", 0111), 0);

    ChildOutcome outcome = inChild([] {
        if (!subjectToPermissions()) _exit(kSkipped);
        std::vector<std::string> entries = findEntries("unlisted", {"Data.txt", "DATA.TXT"});
        Matches exact = matchFiles("UNLISTED\\Data.txt");
        std::printf("%s|%s|%s|%d|%s|%d|%s|\n", entries[0].c_str(), entries[1].c_str(),
                    findProgramIgnoringCase({"unlisted"}, kDszNames).c_str(),
                    resolveName("unlisted\\Data.txt").exists ? 1 : 0,
                    exact.paths.empty() ? "" : exact.paths[0].c_str(),
                    resolveName("unlisted\\data.txt").exists ? 1 : 0,
                    findProgramIgnoringCase({"unlisted"}, {"DSZ.COM"}).c_str());
    });
    if (outcome.exitStatus == kSkipped) GTEST_SKIP() << "can't give up privileges";
    ASSERT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, "Data.txt||unlisted/dsz.com|1|unlisted/Data.txt|0||\n");
}

// A name missing as written is found by reading a small directory and, in a large one, by
// looking up its other spellings: the answers are the same either way, among several
// spellings the first in the directory's order, and only ASCII letters without case.
TEST_F(Lookup, OtherSpellingsAnswerAsTheDirectoryWould) {
    if (caseBlindFileSystem) GTEST_SKIP() << "the file system here ignores letter case itself";
    const std::string longName = "abcdefghijklmnopqrstuvwxyzabcd";
    std::string longUpper = longName;
    for (char& c : longUpper)
        c = upperAscii(c);
    for (int fillers : {0, 2000}) {
        const std::string dir = "fill" + std::to_string(fillers);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        for (int i = 0; i < fillers; ++i)
            writeFile(dir + "/filler" + std::to_string(i), "");
        for (const char* name : {"DSZ.COM", "Ab", "aB", "x1", "\xC3\x89.txt", "Data.Txt"})
            writeFile(dir + "/" + name, "");
        writeFile(dir + "/" + longUpper, "");
        ASSERT_EQ(symlink("nowhere", (dir + "/Link").c_str()), 0);
        // Of two spellings, the one the directory lists first.
        std::string firstAb;
        DIR* listing = opendir(dir.c_str());
        ASSERT_NE(listing, nullptr);
        while (dirent* entry = readdir(listing))
            if (firstAb.empty() && equalsIgnoringCase(entry->d_name, "ab")) firstAb = entry->d_name;
        closedir(listing);

        struct Case {
            std::string name, entry;
        } const cases[] = {
            {"dsz.com", "DSZ.COM"},
            {"Dsz.Com", "DSZ.COM"},
            {"X1", "x1"},
            {"ab", firstAb},
            {"AB", firstAb},
            {"\xC3\xA9.txt", ""}, // é is not É: only ASCII letters are matched
            {"\xC3\x89.TXT", "\xC3\x89.txt"},
            {"DATA.TXT", "Data.Txt"},
            {longName, longUpper}, // too many spellings to look up: the directory is read
            {"link", "Link"},      // a dangling link is an entry too
            {"none", ""},
        };
        std::vector<std::string> names, expected;
        for (const Case& c : cases) {
            EXPECT_EQ(findEntries(dir, {c.name})[0], c.entry) << c.name << " in " << dir;
            names.push_back(c.name);
            expected.push_back(c.entry);
        }
        EXPECT_EQ(findEntries(dir, names), expected) << dir;
        EXPECT_EQ(resolveName(dir + "\\dsz.com").path, dir + "/DSZ.COM");
        EXPECT_FALSE(resolveName(dir + "\\dsz.exe").exists);
    }
}

// A directory that can't be listed finds no other spelling, small names in large
// directories included.
TEST_F(Lookup, UnlistedDirectoryFindsNoOtherSpelling) {
    if (caseBlindFileSystem) GTEST_SKIP() << "the file system here ignores letter case itself";
    ASSERT_EQ(chmod(path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir("unlisted", 0755), 0);
    for (int i = 0; i < 2000; ++i)
        writeFile("unlisted/filler" + std::to_string(i), "");
    writeFile("unlisted/Ab", "");
    ASSERT_EQ(chmod("unlisted", 0111), 0);
    ChildOutcome outcome = inChild([] {
        if (!subjectToPermissions()) _exit(kSkipped);
        std::printf("%s|%s|\n", findEntries("unlisted", {"Ab"})[0].c_str(),
                    findEntries("unlisted", {"ab"})[0].c_str());
    });
    if (outcome.exitStatus == kSkipped) GTEST_SKIP() << "can't give up privileges";
    ASSERT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, "Ab||\n");
}
