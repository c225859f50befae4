/*
 * Checks DOS-style file names on a file system that distinguishes letter case: matching wildcards,
 * splitting a name, resolving a name to an existing path, and listing the files that fit a
 * pattern. The first two work on text alone. The others run in a fresh current directory made by
 * the fixture, and most of them are skipped where the file system itself ignores case, since their
 * files differ only in that. Results use forward slashes and the spelling found on disk.
 */
#include "console/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

// A star may have to give way and try again: for "a*b*c" against "abcbc", the second star must
// pass over the first c and take "cb", so that the last c ends the name. "*.*" also fits a name
// without a dot, and "DSZ.*" fits "dsz", but "*.txt" does not fit "txt".
TEST(WildcardMatch, StarQuestionCaseAndHiddenNames) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "a.b", true},
        {"*.*", "a.b.c", true},
        {"*.*", "README", true}, // as on DOS, also names without a dot
        {"DSZ.*", "dsz", true},
        {"DSZ.*", "dsz.com", true},
        {"DSZ.*", "dszx", false},
        {"*", "anything.at.all", true},
        {"*.TXT", "notes.txt", true},
        {"*.txt", "notes.txt.bak", false},
        {"*.txt", "txt", false},
        {"?.c", "a.c", true},
        {"?.c", "ab.c", false},
        {"?.c", ".c", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "abcbc", true},
        {"a*b*c", "aXXbYY", false},
        {"**x", "x", true},
        {"dsz.com", "DSZ.COM", true},
        {"dsz.com", "dsz.co", false},
        {"[ab]", "a", false}, // brackets are ordinary characters
        {"[ab]", "[AB]", true},
        {"\xc4*", "\xe4x", false}, // only ASCII letters are compared without case
        {"\xc4*", "\xc4x", true},
        // "?" is one character, a UTF-8 one included.
        {"?-?.bin", "\xc3\xbc-\xc3\xb1.bin", true},
        {"?.bin", "\xe2\x82\xac.bin", true},
        {"??.bin", "\xc3\xbc.bin", false},
        {"*?", "\xf0\x9f\x93\x81", true},
        // Hidden names never match a wildcard, but do match their own name.
        {"*.*", ".profile", false},
        {"*", ".profile", false},
        {".*", ".profile", false},
        {"?profile", ".profile", false},
        {".profile", ".PROFILE", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

// The split is at the last separator of either kind. A run of separators is dropped from the
// directory, so "a//b" gives "a", but a root keeps its own. A separator at the end leaves the last
// part empty.
TEST(SplitName, DirectoryAndLastComponent) {
    struct Case {
        const char* name;
        const char* directory;
        const char* last;
    } cases[] = {
        {"dsz.com", "", "dsz.com"},
        {"C:\\COMM\\dsz.com", "C:\\COMM", "dsz.com"},
        {"a/b\\c", "a/b", "c"},
        {"\\x", "\\", "x"},
        {"/x", "/", "x"},
        {"a//b", "a", "b"},
        {"dir\\", "dir", ""},
        {"*.*", "", "*.*"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SplitName parts = splitName(c.name);
        EXPECT_EQ(parts.directory, c.directory) << c.name;
        EXPECT_EQ(parts.last, c.last) << c.name;
    }
}

namespace {

void writeFile(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, so the file is written and closed when this statement ends,
    // before a test looks at it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh directory of its own, made current for the test and removed after it.
class ScratchDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dos_names_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        previous = fs::current_path();
        fs::current_path(root);
        // Finding the file under a name in other letter case shows that the file system ignores
        // case.
        writeFile("probe", "");
        caseBlindFileSystem = fs::exists("PROBE");
        fs::remove("probe");
    }
    void TearDown() override {
        // Leaves the directory before removing it, so that the process is not left in one that no
        // longer exists.
        fs::current_path(previous);
        fs::remove_all(root);
    }
    fs::path root;
    fs::path previous;
    bool caseBlindFileSystem = false;
};

// The entries of `directory` as readdir gives them.
std::vector<std::string> readdirOrder(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    // The name is copied at once, because the next readdir may overwrite the entry. "." and ".."
    // are included, and callers filter them out.
    while (dirent* entry = readdir(dir))
        names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

} // namespace

using ResolveName = ScratchDirectory;

// Each component is looked up in turn, first as written and then without case. From the first one
// that is missing, the rest stays as written, with slashes: "comm\missing\x" gives
// "Comm/missing/x". A separator at the end asks for a directory, so "comm/dsz.com\" does not exist
// although the file does.
TEST_F(ResolveName, FindsComponentsWithoutCaseAndPrefersExactNames) {
    if (caseBlindFileSystem) GTEST_SKIP() << "the file system here ignores letter case itself";
    fs::create_directories("Comm/Sub");
    writeFile("Comm/DSZ.COM", "dsz");
    writeFile("Comm/readme", "r");
    // Two files that differ only in case, so that a lookup taking the first one without case would
    // return the wrong one for one of the names.
    fs::create_directory("Mixed");
    writeFile("Mixed/abc", "lower");
    writeFile("Mixed/ABC", "upper");

    struct Case {
        const char* name;
        const char* path;
        bool exists;
    } cases[] = {
        {"Comm/DSZ.COM", "Comm/DSZ.COM", true},
        {"Comm\\DSZ.COM", "Comm/DSZ.COM", true},
        {"comm\\dsz.com", "Comm/DSZ.COM", true},
        {"COMM/Readme", "Comm/readme", true},
        {"comm/sub", "Comm/Sub", true},
        {"COMM\\", "Comm/", true},
        {"Mixed/abc", "Mixed/abc", true},
        {"Mixed/ABC", "Mixed/ABC", true},
        {"mixed/abc", "Mixed/abc", true},
        {"mixed\\ABC", "Mixed/ABC", true},
        {"./COMM/dsz.com", "./Comm/DSZ.COM", true},
        {"comm/sub/../DSZ.com", "Comm/Sub/../DSZ.COM", true},
        {"comm//dsz.com", "Comm/DSZ.COM", true},
        {"C:\\COMM\\dsz.com", "C:/COMM/dsz.com", false}, // no drive letters
        {"comm\\missing\\x", "Comm/missing/x", false},
        {"comm\\new.txt", "Comm/new.txt", false},
        {"comm/dsz.com/x", "Comm/DSZ.COM/x", false},
        {"comm/dsz.com\\", "Comm/DSZ.COM/", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        ResolvedName resolved = resolveName(c.name);
        EXPECT_EQ(resolved.path, c.path) << c.name;
        EXPECT_EQ(resolved.exists, c.exists) << c.name;
    }

    // Joins the real root to a part in other letter case with backslashes, so one name mixes both
    // separators.
    std::string absolute = root.string() + "\\COMM\\dsz.com";
    EXPECT_EQ(resolveName(absolute).path, root.string() + "/Comm/DSZ.COM");
    EXPECT_TRUE(resolveName(absolute).exists);
}

using MatchFiles = ScratchDirectory;

// Results are regular files that are not hidden, even when a name is given in full:
// "dir/.hidden.txt" finds nothing. A name without wildcards gives one file at most, so "Dir/abc"
// does not bring "Dir/ABC" along.
TEST_F(MatchFiles, RegularVisibleFilesInDirectoryOrder) {
    if (caseBlindFileSystem) GTEST_SKIP() << "the file system here ignores letter case itself";
    fs::create_directory("Dir");
    for (const char* name : {"a.TXT", "B.txt", "c.dat", "noext", ".hidden.txt", "ABC", "abc"})
        writeFile(fs::path("Dir") / name, name);
    // A directory whose name fits *.txt, to show that the type of an entry counts as well as its
    // name.
    fs::create_directory("Dir/sub.txt");
    fs::create_directory("Dir/subdir");
    writeFile("top.txt", "");

    struct Case {
        const char* pattern;
        std::set<std::string> paths;
        bool directoryFound;
    } cases[] = {
        {"dir\\*.txt", {"Dir/a.TXT", "Dir/B.txt"}, true},
        {"DIR/*.*",
         {"Dir/a.TXT", "Dir/B.txt", "Dir/c.dat", "Dir/noext", "Dir/ABC", "Dir/abc"},
         true},
        {"Dir/?.*", {"Dir/a.TXT", "Dir/B.txt", "Dir/c.dat"}, true},
        {"dir/b.TXT", {"Dir/B.txt"}, true},
        {"Dir/abc", {"Dir/abc"}, true}, // the exact name wins; one file only
        {"Dir/ABC", {"Dir/ABC"}, true},
        {"dir/.hidden.txt", {}, true},
        {"dir/.HIDDEN.txt", {}, true},
        {"dir/sub.txt", {}, true},
        {"dir/sub*", {}, true},
        {"dir/*.zip", {}, true},
        {"dir\\", {}, true},
        {"*.txt", {"top.txt"}, true},
        {"TOP.TXT", {"top.txt"}, true},
        {"nodir/*.*", {}, false},
        {"nodir\\x.txt", {}, false},
        {"dir/c.dat/*", {}, false},
    };
    for (const Case& c : cases) {
        Matches matches = matchFiles(c.pattern);
        EXPECT_EQ(matches.directoryFound, c.directoryFound) << c.pattern;
        std::set<std::string> found(matches.paths.begin(), matches.paths.end());
        EXPECT_EQ(found, c.paths) << c.pattern;
        // The set above hides order and repeats, so comparing the sizes catches a path that was
        // returned twice.
        EXPECT_EQ(found.size(), matches.paths.size()) << c.pattern << ": a file twice";
    }

    // The order is the directory's own, as a DOS directory search gives it.
    std::vector<std::string> expected;
    // Builds the expected list from a separate reading of the directory, leaving out the hidden
    // file and the two subdirectories. The comparison below is between vectors, so the order
    // counts.
    for (const std::string& name : readdirOrder("Dir"))
        if (name != "." && name != ".." && name != ".hidden.txt" && name != "sub.txt" &&
            name != "subdir")
            expected.push_back("Dir/" + name);
    EXPECT_EQ(matchFiles("Dir\\*.*").paths, expected);
}

// The directory part of the pattern is kept in the results, so an absolute pattern gives paths
// that do not depend on the current directory.
TEST_F(MatchFiles, AbsolutePatternGivesAbsolutePaths) {
    fs::create_directory("Stage");
    writeFile("Stage/dsz.com", "");
    Matches matches = matchFiles(root.string() + "\\Stage\\*.com");
    ASSERT_TRUE(matches.directoryFound);
    EXPECT_EQ(matches.paths, std::vector<std::string>{root.string() + "/Stage/dsz.com"});
}
