// The shipped menu screens, shown by kestra as images and typed as text: every key of
// each menu is on its screen, in the key colour, with what it does beside it.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

constexpr int kKeyColour = 14; // yellow on black: the keys and nothing else

struct ScreenCase {
    const char* file;
    std::vector<std::string> reach; // keys that lead from the main menu to it
    const char* title;
    std::set<std::string> keys;
    std::vector<std::pair<std::string, std::string>> says; // key, text on its row
};

const ScreenCase kScreens[] = {
    {"TTYPE.BSV",
     {},
     "Main menu",
     {"S", "B", "F", "Esc"},
     {{"S", "Single file"}, {"B", "Batch"}, {"F", "Resume"}, {"Esc", "Quit"}}},
    {"single.bsv",
     {"S"},
     "Single-file transfer",
     {"A", "B", "C", "D", "E", "F", "Esc"},
     {{"A", "Receive"},
      {"B", "Send"},
      {"C", "mode rs"},
      {"D", "mode ss"},
      {"E", "mode rm"},
      {"F", "mode sm"},
      {"Esc", "Quit"}}},
    {"batch.bsv",
     {"b"},
     "Batch transfer",
     {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F", "Esc"},
     {{"0", "Lynx"},
      {"2", "BiModem"},
      {"4", "mode rsb"},
      {"6", "mode rjb"},
      {"E", "mode rmb"},
      {"8", "DSZ ZMODEM"},
      {"C", "YMODEM-G"},
      {"A", "CModem"},
      {"Esc", "Quit"}}},
    {"rate.bsv",
     {"s", "c"},
     "Line speed",
     {"1", "2", "3", "Esc"},
     {{"1", "1200"}, {"2", "2400"}, {"3", "9600"}, {"Esc", "Quit"}}},
    {"recovr.bsv",
     {"F"},
     "Resume a transfer",
     {"1", "2", "Esc"},
     {{"1", "Lynx"}, {"2", "DSZ"}, {"Esc", "Quit"}}},
};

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
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(std::string(c.file) + " as " + style);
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
        for (const std::string& key : c.reach)
            options.typedAhead += key;
        Term t(options);
        ASSERT_TRUE(t.waitUntil([&] {
            return t.text().find(c.title) != std::string::npos && t.row(24).starts_with("╚");
        })) << t.describe();

        // The whole screen, top row still on top.
        EXPECT_TRUE(t.row(0).starts_with("╔")) << t.describe();
        EXPECT_TRUE(t.row(24).ends_with("╝")) << t.describe();

        std::multimap<std::string, int> keys = keysOnScreen(t);
        std::set<std::string> shown;
        for (const auto& [key, row] : keys) {
            EXPECT_EQ(keys.count(key), 1u) << key << " shown more than once\n" << t.describe();
            shown.insert(key);
        }
        EXPECT_EQ(shown, c.keys) << t.describe();
        for (const auto& [key, says] : c.says) {
            auto found = keys.find(key);
            ASSERT_NE(found, keys.end()) << key;
            EXPECT_NE(t.row(found->second).find(says), std::string::npos)
                << key << " should say " << says << "\n"
                << t.describe();
        }

        ASSERT_TRUE(t.waitForRawMode()) << t.describe(); // back from TYPE
        t.sendKeys("\x1b");
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 0);
    }
}

} // namespace

TEST(ShippedScreens, ShownAsImagesEachListsTheKeysOfItsMenu) {
    checkScreens("image", "0");
}

TEST(ShippedScreens, TypedAsTextEachListsTheKeysOfItsMenu) {
    checkScreens("text", "1");
}
