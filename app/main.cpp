// kestra: a keyboard-driven menu front end for serial-line file transfers.
// Takes no arguments; reads "param.dat" in the current directory.
#include "console/display.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "core/settings.h"
#include "menus/main_menu.h"

int main() {
    startTerminal();
    clearScreen();
    const Settings settings = loadSettings();
    showScreen("TTYPE.BSV", "TYPE TTYPE.BSV", settings.screenStyle);
    mainMenu(settings);
}
