/*
 * Hands the single-file rows to runMenu, which doesn't come back.
 */
#include "menus/single_menu.h"

#include "menus/menus.h"

void singleMenu(const Settings& settings) {
    runMenu(kSingleMenu, settings);
}
