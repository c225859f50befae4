// The shipped menu screens and the keys each offers, taken from the menus' own rows.
#pragma once
#include "menus/batch_menu.h"
#include "menus/line_speed.h"
#include "menus/main_menu.h"
#include "menus/recovery_menu.h"
#include "menus/single_menu.h"

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct MenuScreen {
    const char* source;         // screens/NAME.txt and NAME.col
    std::string_view file;      // the screen file kestra shows
    std::string reach;          // keys typed ahead that lead from the main menu to it
    std::set<std::string> keys; // as the screen shows them: "A" for "Aa", "Esc"
};

// The key of each row as a screen shows it: its first character, Escape as "Esc".
template <typename Row> std::set<std::string> shownKeys(std::span<const Row> rows) {
    std::set<std::string> keys;
    for (const Row& row : rows) {
        char first = std::string_view(row.keys).front();
        keys.insert(first == '\x1b' ? std::string("Esc") : std::string(1, first));
    }
    return keys;
}

inline std::vector<MenuScreen> menuScreens() {
    return {
        {"main", "TTYPE.BSV", "", shownKeys<MainRow>(kMainMenu)},
        {"single", kSingleMenu.imageFile, "S", shownKeys(kSingleMenu.rows)},
        {"batch", kBatchMenu.imageFile, "b", shownKeys(kBatchMenu.rows)},
        {"rate", "rate.bsv", "sc", shownKeys<SpeedRow>(kSpeedMenu)},
        {"recovr", kRecoveryMenu.imageFile, "F", shownKeys(kRecoveryMenu.rows)},
    };
}
