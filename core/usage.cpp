#include "core/usage.h"

#include "console/standard_options.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: kestra [--help | --version]\n"
    "Keyboard menus for serial-line file transfers.\n"
    "\n"
    "Start kestra in the directory that holds its settings, param.dat, and its\n"
    "screens: TTYPE.BSV (the main menu), single.bsv, batch.bsv, rate.bsv and\n"
    "recovr.bsv. A key picks a menu or a transfer; Escape ends the run. The transfer\n"
    "runs through the command interpreter named by COMSPEC, or kcmd.\n"
    "Every other argument is ignored.\n"
    "\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The settings, the screens and every menu entry: man kestra\n";

} // namespace

void answerKestraOptions(int argc, char** argv) {
    answerStandardOption({argv + 1, argv + argc}, "kestra", kHelp);
}
