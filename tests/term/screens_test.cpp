// The shipped menu screens as kestra shows them, as images and typed as text: the pane,
// characters and colours of every cell, is the screen's source in screens/ (its golden
// form), and every key of the menu's rows is on it, in the key colour.
#include "fixtures.h"
#include "tests/menu_screens.h"
#include "tools/screen_colours.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

constexpr int kKeyColour = 14; // yellow on black: the keys and nothing else

std::string source(const std::string& name) {
    return readFile(std::string(KESTRA_SCREEN_SOURCES) + "/" + name);
}

// What the pane must show: the rows of NAME.txt without trailing blanks, and the
// attributes that NAME.col gives each cell.
struct Golden {
    std::vector<std::string> rows;
    Page page = blankPage();
};

Golden golden(const std::string& name) {
    Golden g;
    std::istringstream text(source(name + ".txt"));
    for (std::string line; std::getline(text, line);)
        g.rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    g.rows.resize(25);
    std::optional<Problem> problem = placeColours(source(name + ".col"), g.page);
    EXPECT_FALSE(problem) << name << ".col: " << problem->message;
    return g;
}

bool showsRows(const Term& t, const Golden& g) {
    for (int row = 0; row < 25; ++row)
        if (t.row(row) != g.rows[row]) return false;
    return true;
}

// Each cell whose colours differ from the golden ones, at most a few.
std::string colourDifferences(const Term& t, const Golden& g) {
    std::ostringstream out;
    int shown = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            unsigned char attribute = g.page[(row * 80 + column) * 2 + 1];
            Cell cell = t.cell(row, column);
            int foreground = cell.foreground == -1 ? 7 : cell.foreground;
            int background = cell.background == -1 ? 0 : cell.background;
            if (foreground == (attribute & 15) && background == ((attribute >> 4) & 7) &&
                cell.blink == ((attribute & 0x80) != 0) && !cell.reverse)
                continue;
            if (shown++ < 5)
                out << "row " << row << " column " << column << " '" << cell.text
                    << "': " << foreground << " on " << background << (cell.blink ? " blink" : "")
                    << ", should be " << colourWords(attribute) << "\n";
        }
    }
    if (shown > 5) out << "... " << shown << " cells in all\n";
    return out.str();
}

// Runs of key-coloured characters, each with the row it stands on.
std::multimap<std::string, int> keysOnScreen(const Term& t) {
    std::multimap<std::string, int> keys;
    for (int row = 0; row < 25; ++row) {
        std::string key;
        for (int column = 0; column <= 80; ++column) {
            Cell cell = column < 80 ? t.cell(row, column) : Cell{" ", -1, -1, false, false, false};
            if (cell.foreground == kKeyColour && cell.background <= 0 && cell.text != " ") {
                key += cell.text;
            } else if (!key.empty()) {
                keys.emplace(key, row);
                key.clear();
            }
        }
    }
    return keys;
}

void checkScreens(const std::string& style, const std::string& screenStyle) {
    for (const MenuScreen& screen : menuScreens()) {
        SCOPED_TRACE(std::string(screen.file) + " as " + style);
        Golden expected = golden(screen.source);
        Scratch dir;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(KESTRA_BUILT_SCREENS) + "/" + style))
            std::filesystem::copy_file(entry.path(), dir.file(entry.path().filename().string()));
        ParamDat params;
        params.screenStyle = screenStyle;
        writeParamDat(dir, params);
        TermOptions options = kestraOptions(dir);
        setEnv(options, "KESTRA_RECORD_EXEC", kKcmdPath); // so that TYPE types
        // Typed ahead, the keys that lead to the screen are taken one per menu.
        options.typedAhead = screen.reach;
        Term t(options);
        ASSERT_TRUE(t.waitUntil([&] { return showsRows(t, expected); }))
            << "should show screens/" << screen.source << ".txt\n"
            << t.describe();
        EXPECT_EQ(colourDifferences(t, expected), "") << t.describe();

        std::multimap<std::string, int> keys = keysOnScreen(t);
        std::set<std::string> shown;
        for (const auto& [key, row] : keys) {
            EXPECT_EQ(keys.count(key), 1u) << key << " shown more than once\n" << t.describe();
            shown.insert(key);
        }
        EXPECT_EQ(shown, screen.keys) << t.describe();

        ASSERT_TRUE(t.waitForRawMode()) << t.describe(); // back from TYPE
        t.sendKeys("\x1b");
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 0);
    }
}

} // namespace

TEST(ShippedScreens, ShownAsImagesEachIsItsSourceAndListsTheKeysOfItsMenu) {
    checkScreens("image", "0");
}

TEST(ShippedScreens, TypedAsTextEachIsItsSourceAndListsTheKeysOfItsMenu) {
    checkScreens("text", "1");
}
