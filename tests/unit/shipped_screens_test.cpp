// The menu screens in screens/ offer exactly the keys of their menus' rows.
#include "tests/menu_screens.h"
#include "tools/screen_colours.h"
#include "tools/screen_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

constexpr unsigned char kKeyColour = 0x0E; // yellow on black: the keys, nothing else

// A file that cannot be opened yields an empty string here rather than an error.
std::string source(const std::string& name) {
    std::ifstream in(std::string(KESTRA_SCREEN_SOURCES) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Text and colours go onto the same page, one after the other. The messages are evaluated only
// when a check fails, so an empty problem is never dereferenced.
Page compile(const std::string& name) {
    Page page = blankPage();
    std::optional<Problem> problem = placeText(source(name + ".txt"), page);
    EXPECT_FALSE(problem) << name << ".txt: " << problem->message;
    problem = placeColours(source(name + ".col"), page);
    EXPECT_FALSE(problem) << name << ".col: " << problem->message;
    return page;
}

// Each run of key-coloured cells, with the row it stands on.
std::multimap<std::string, std::string> keysOnScreen(const Page& page) {
    std::multimap<std::string, std::string> keys;
    for (std::size_t row = 0; row < kScreenRows; ++row) {
        std::string line, key;
        // Runs one step past the last column so that a key touching the right edge is still closed
        // and stored. The column tests keep that extra step from reading the page.
        for (std::size_t column = 0; column <= kScreenColumns; ++column) {
            std::size_t cell = (row * kScreenColumns + column) * 2;
            bool isKey = column < kScreenColumns && page[cell + 1] == kKeyColour;
            if (column < kScreenColumns) line += static_cast<char>(page[cell]);
            // A blank ends a key even in the key colour, so two keys side by side are kept apart.
            if (isKey && page[cell] != ' ')
                key += static_cast<char>(page[cell]);
            else if (!key.empty()) {
                // The row's text is not complete yet, so the key is stored with an empty one. The
                // loop after the columns fills it in, and keys of earlier rows already have
                // theirs.
                keys.emplace(key, "");
                key.clear();
            }
        }
        for (auto& [k, text] : keys)
            if (text.empty()) text = line;
    }
    return keys;
}

std::set<std::string> names(const std::multimap<std::string, std::string>& keys) {
    std::set<std::string> set;
    for (const auto& [key, line] : keys) {
        // The multimap keeps repeated keys, which the set would silently merge, so duplicates have
        // to be caught here.
        EXPECT_EQ(keys.count(key), 1u) << "key " << key << " shown twice";
        set.insert(key);
    }
    return set;
}

} // namespace

TEST(ShippedScreens, EachListsExactlyTheKeysOfItsMenu) {
    // Comparing whole sets finds both a key the screen lacks and one its menu does not have.
    for (const MenuScreen& screen : menuScreens())
        EXPECT_EQ(names(keysOnScreen(compile(screen.source))), screen.keys) << screen.source;
}

TEST(ShippedScreens, EachKeySaysWhatItDoes) {
    struct Case {
        const char* screen;
        const char* key;
        const char* says;
    } cases[] = {
        {"main", "S", "Single file"}, {"main", "B", "Batch"},     {"main", "F", "Resume"},
        {"main", "Esc", "Quit"},      {"single", "A", "Receive"}, {"single", "B", "Send"},
        {"single", "C", "mode rs"},   {"single", "D", "mode ss"}, {"single", "E", "mode rm"},
        {"single", "F", "mode sm"},   {"batch", "0", "Lynx"},     {"batch", "2", "BiModem"},
        {"batch", "4", "mode rsb"},   {"batch", "5", "mode ssb"}, {"batch", "6", "mode rjb"},
        {"batch", "7", "mode sjb"},   {"batch", "E", "mode rmb"}, {"batch", "F", "mode smb"},
        {"batch", "8", "DSZ ZMODEM"}, {"batch", "C", "YMODEM-G"}, {"batch", "A", "CModem"},
        {"rate", "1", "1200"},        {"rate", "2", "2400"},      {"rate", "3", "9600"},
        {"recovr", "1", "Lynx"},      {"recovr", "2", "DSZ"},     {"recovr", "Esc", "Quit"},
    };
    std::map<std::string, std::multimap<std::string, std::string>> screens;
    for (const MenuScreen& screen : menuScreens())
        screens[screen.source] = keysOnScreen(compile(screen.source));
    for (const Case& c : cases) {
        // An unknown screen name creates an empty entry, so the lookup ends at end() and the
        // assertion stops the test before found is used.
        auto found = screens[c.screen].find(c.key);
        ASSERT_NE(found, screens[c.screen].end()) << c.screen << " " << c.key;
        // The words may stand anywhere on the key's row, so keys that share a row are checked
        // against the same text.
        EXPECT_NE(found->second.find(c.says), std::string::npos)
            << c.screen << " " << c.key << ": " << found->second;
    }
}
