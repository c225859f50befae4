// Case-blind lookups: the name as written first, a directory read only when it is missing.
#include "dos/names.h"
#include "dos/programs.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    EXPECT_EQ(findProgram({"bin"}, kDszNames, LetterCase::Ignored), "bin/dsz.com");
    EXPECT_EQ(findProgram({"bin"}, {"DSZ.COM", "dsz"}, LetterCase::Ignored), "bin/dsz.com");
    // When none is there as written, the names in order, without case.
    EXPECT_EQ(
        findProgram({"bin"}, {"TOOL", "tool.com", "tool.exe", "tool.bat"}, LetterCase::Ignored),
        "bin/Tool");
    EXPECT_EQ(findProgram({"bin"}, {"TOOL"}, LetterCase::Exact), "");
    // A directory earlier in the search path wins over a name as written in a later one.
    ASSERT_EQ(mkdir("first", 0755), 0);
    writeFile("first/Dsz.Exe", "", 0755);
    EXPECT_EQ(findProgram({"first", "bin"}, kDszNames, LetterCase::Ignored), "first/Dsz.Exe");
    EXPECT_EQ(findProgram({"first", "bin"}, kDszNames, LetterCase::Exact), "bin/dsz.com");
    EXPECT_EQ(findProgram({"first", "bin"}, {"data"}, LetterCase::Ignored), "");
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
                    findProgram({"unlisted"}, kDszNames, LetterCase::Ignored).c_str(),
                    resolveName("unlisted\\Data.txt").exists ? 1 : 0,
                    exact.paths.empty() ? "" : exact.paths[0].c_str(),
                    resolveName("unlisted\\data.txt").exists ? 1 : 0,
                    findProgram({"unlisted"}, {"DSZ.COM"}, LetterCase::Ignored).c_str());
    });
    if (outcome.exitStatus == kSkipped) GTEST_SKIP() << "can't give up privileges";
    ASSERT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, "Data.txt||unlisted/dsz.com|1|unlisted/Data.txt|0||\n");
}
