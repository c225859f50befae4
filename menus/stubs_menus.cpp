/*
 * Ends the run at once for all three menus, showing no screen.
 */
#include "core/finish.h"
#include "menus/menus.h"

void singleMenu(Settings&) { finishRun(); }
void batchMenu(Settings&) { finishRun(); }
void recoveryMenu(Settings&) { finishRun(); }
