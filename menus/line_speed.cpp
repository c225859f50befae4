#include "menus/line_speed.h"

#include "console/display.h"
#include "console/screen.h"
#include "core/finish.h"
#include "menus/menus.h"

namespace {
struct SpeedRow {
    const char* key;
    int speed;
    const char* speedText;
    const char* bimodemHead;
};

constexpr SpeedRow kSpeeds[] = {
    {"1", 1200, " s1200", "bimodem /b1200"},
    {"2", 2400, " s2400", "bimodem /b2400"},
    {"3", 9600, " s9600", "bimodem /b9600"},
};

const SpeedRow* rowFor(int speed) {
    for (const SpeedRow& row : kSpeeds)
        if (row.speed == speed) return &row;
    return nullptr;
}
} // namespace

int chooseSpeed(const Settings& settings) {
    showScreen("rate.bsv", "TYPE rate.bsv", settings.screenStyle);
    for (;;) {
        std::string key = nextMenuKey();
        for (const SpeedRow& row : kSpeeds) {
            if (key == row.key) {
                clearScreen();
                return row.speed;
            }
        }
        if (key == "\x1b") finishRun();
    }
}

std::string speedTextFor(int speed) {
    const SpeedRow* row = rowFor(speed);
    return row ? row->speedText : "";
}

std::string bimodemHeadFor(int speed) {
    const SpeedRow* row = rowFor(speed);
    return row ? row->bimodemHead : "";
}
