// kestra: a keyboard-driven menu front end for serial-line file transfers.
// Takes no arguments; reads "param.dat" in the current directory.
#include "console/display.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "menus/main_menu.h"
#include "core/settings.h"

int main() {
    startTerminal();
    Settings settings;
    clearScreen();
    loadSettings(settings);
    showScreen("TTYPE.BSV", "TYPE TTYPE.BSV", settings.screenStyle);
    mainMenu(settings);
}
