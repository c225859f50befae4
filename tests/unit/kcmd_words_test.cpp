/*
 * Feeds tables of text to three lookups of the command interpreter and compares whole results: a
 * line cut into words, a path list turned into directories, and a name matched to a built-in. The
 * three share no state, so their tests can run in any order.
 */
#include "kcmd/builtins.h"
#include "kcmd/program_search.h"
#include "kcmd/words.h"

#include <gtest/gtest.h>

using Words = std::vector<std::string>;

// A double quote switches blank-splitting off and on without ending the word, so a"b c"d gives the
// one word "ab cd". A quoted nothing still counts as a word, and an unclosed quote runs to the
// end.
TEST(SplitWords, BlanksTabsAndQuotesOnly) {
    struct Case {
        const char* text;
        Words words;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"dsz port 2 rz", {"dsz", "port", "2", "rz"}},
        {"  copy\ta.txt \t OUT  ", {"copy", "a.txt", "OUT"}},
        {"a\"b c\"d", {"ab cd"}},
        {"type \"my file.txt\"", {"type", "my file.txt"}},
        {"x \"\" y", {"x", "", "y"}},
        {"\"unclosed  rest", {"unclosed  rest"}},
        {"\"a\"\"b\"", {"ab"}},
        {"a;b c|d >out 2>&1 $HOME `id` *.* %PATH%",
         {"a;b", "c|d", ">out", "2>&1", "$HOME", "`id`", "*.*", "%PATH%"}},
        {"C:\\COMM\\dsz.com 'q r'", {"C:\\COMM\\dsz.com", "'q", "r'"}},
        {"line\r\nend", {"line\r\nend"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitWords(c.text), c.words) << c.text;
}

// The empty string means the current directory. "/a:" gives three entries: the one put in front,
// "/a", and the empty one behind the colon.
TEST(SearchDirectories, CurrentDirectoryFirstAndEmptyEntriesAreCurrent) {
    struct Case {
        const char* path;
        Words directories;
    } cases[] = {
        {"", {""}},
        {"/bin", {"", "/bin"}},
        {"/usr/bin:/bin", {"", "/usr/bin", "/bin"}},
        {"/a::/b", {"", "/a", "", "/b"}},
        {":/a", {"", "", "/a"}},
        {"/a:", {"", "/a", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchDirectories(c.path), c.directories) << c.path;
}

// The whole name must match, so both "typ" and "types" fail.
TEST(FindBuiltin, NamesWithoutCaseAndNothingElse) {
    EXPECT_EQ(findBuiltin("TYPE"), typeCommand);
    EXPECT_EQ(findBuiltin("type"), typeCommand);
    EXPECT_EQ(findBuiltin("Copy"), copyCommand);
    EXPECT_EQ(findBuiltin("cLs"), clsCommand);
    for (const char* other : {"", "typ", "types", "copy.com", "cls.", "dsz", "DEL"})
        EXPECT_EQ(findBuiltin(other), nullptr) << other;
}
