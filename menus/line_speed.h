// The line-speed menu of the SuperK and BiModem transfers.
#pragma once
#include "core/settings.h"
#include "menus/row_text.h"

#include <string>

struct SpeedRow {
    Text<1> keys;
    int speed; // 0: the row ends the run (Escape)
    Text<7> speedText;
    Text<15> bimodemHead;
};

// clang-format off
inline constexpr SpeedRow kSpeedMenu[] = {
//   keys    speed speedText bimodemHead
    {"1",    1200, " s1200", "bimodem /b1200"},
    {"2",    2400, " s2400", "bimodem /b2400"},
    {"3",    9600, " s9600", "bimodem /b9600"},
    {"\x1b", 0,    "",       ""},
};
// clang-format on

// Shows "rate.bsv", waits for "1", "2" or "3" and returns 1200, 2400 or 9600
// with the screen cleared; Escape ends the run.
int chooseSpeed(const Settings& settings);

// The SuperK speed option, " s1200", and the BiModem command head, "bimodem /b1200".
std::string speedTextFor(int speed);
std::string bimodemHeadFor(int speed);
