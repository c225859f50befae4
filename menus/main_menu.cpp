/*
 * Dispatches through the chosen row's function pointer, so a new entry needs only a table row.
 */
#include "menus/main_menu.h"

#include "core/finish.h"
#include "menus/menu_keys.h"

void quitMenu(const Settings&) {
    finishRun();
}

void mainMenu(const Settings& settings) {
    chooseRow<MainRow>(kMainMenu).enter(settings);
    finishRun(); // entries never return
}
