/*
 * Makes one poll; after waiting it still returns the empty text, so the caller must ask again.
 */
#include "console/keyboard.h"
#include "menus/menus.h"

std::string nextMenuKey(Where where) {
    std::string key = pollKey(where);
    if (key.empty()) waitForKeyboard();
    return key;
}
