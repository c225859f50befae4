/*
 * Hands the batch table to runMenu, which must not return, since batchMenu is [[noreturn]].
 */
#include "menus/batch_menu.h"

#include "menus/menus.h"

void batchMenu(const Settings& settings) {
    runMenu(kBatchMenu, settings);
}
