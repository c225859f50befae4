#include "console/keyboard.h"
#include "menus/menus.h"

std::string nextMenuKey() {
    std::string key = pollKey();
    if (key.empty()) waitForKeyboard();
    return key;
}
