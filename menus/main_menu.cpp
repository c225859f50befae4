#include "menus/main_menu.h"

#include "core/finish.h"
#include "menus/menus.h"

namespace {
using Entry = void (*)(Settings&);

struct MainRow {
    const char* key;
    Entry enter;
};

[[noreturn]] void escape(Settings&) {
    finishRun();
}

// In the order the keys are tested.
constexpr MainRow kMainMenu[] = {
    {"S", singleMenu},   {"s", singleMenu},   {"B", batchMenu}, {"b", batchMenu},
    {"F", recoveryMenu}, {"f", recoveryMenu}, {"\x1b", escape},
};
} // namespace

void mainMenu(Settings& settings) {
    for (;;) {
        std::string key = nextMenuKey();
        for (const MainRow& row : kMainMenu) {
            if (key == row.key) {
                row.enter(settings);
                finishRun(); // entries never return
            }
        }
    }
}
