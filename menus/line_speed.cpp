/*
 * Shows the speed screen, turns the key into a row of kSpeedMenu, and later maps the speed back to
 * that row's command texts.
 */
#include "menus/line_speed.h"

#include "console/display.h"
#include "console/screen.h"
#include "core/finish.h"
#include "menus/menu_keys.h"

namespace {
const SpeedRow* rowFor(int speed) {
    // Speed 0 marks the Escape row and is skipped, so 0, like an unlisted speed, finds no row and
    // both texts come out empty.
    for (const SpeedRow& row : kSpeedMenu)
        if (row.speed != 0 && row.speed == speed) return &row;
    return nullptr;
}
} // namespace

int chooseSpeed(const Settings& settings) {
    showScreen("rate.bsv", "TYPE rate.bsv", settings.screenStyle);
    const SpeedRow& row = chooseRow<SpeedRow>(kSpeedMenu);
    // finishRun does not come back, so 0 is not returned to the caller.
    if (row.speed == 0) finishRun();
    clearScreen();
    return row.speed;
}

std::string speedTextFor(int speed) {
    const SpeedRow* row = rowFor(speed);
    return row ? std::string(row->speedText) : "";
}

std::string bimodemHeadFor(int speed) {
    const SpeedRow* row = rowFor(speed);
    return row ? std::string(row->bimodemHead) : "";
}
