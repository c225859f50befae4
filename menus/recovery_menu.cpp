/*
 * Hands the recovery rows to runMenu, which ends the run itself.
 */
#include "menus/recovery_menu.h"

#include "menus/menus.h"

void recoveryMenu(const Settings& settings) {
    runMenu(kRecoveryMenu, settings);
}
