// The main menu: which of the three transfer menus the run goes on in.
#pragma once
#include "core/settings.h"
#include "menus/menus.h"
#include "menus/row_text.h"

struct MainRow {
    Text<2> keys;
    Text<15> name;
    void (*enter)(const Settings& settings); // never returns
};

// clang-format off
inline constexpr MainRow kMainMenu[] = {
//   keys    name           enter
    {"Ss",   "Single file", singleMenu},
    {"Bb",   "Batch",       batchMenu},
    {"Ff",   "Resume",      recoveryMenu},
    {"\x1b", "Quit",        quitMenu},
};
// clang-format on

// Waits for a key of the main screen, already shown, and enters its menu.
[[noreturn]] void mainMenu(const Settings& settings);
