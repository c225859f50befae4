// kestra: a keyboard-driven menu front end for serial-line file transfers.
// Answers -h, --help and --version, refuses other options, ignores other arguments; reads
// "param.dat" in the current directory.
#include "console/display.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "core/settings.h"
#include "core/usage.h"
#include "menus/main_menu.h"

int main(int argc, char** argv) {
    answerKestraOptions(argc, argv);
    startTerminal();
    setRepaint(repaintScreen);
    clearScreen();
    const Settings settings = loadSettings();
    showScreen("TTYPE.BSV", "TYPE TTYPE.BSV", settings.screenStyle);
    mainMenu(settings);
}
