/*
 * Holds kestra's usage and help texts and passes them, with the arguments, to
 * answerStandardOption.
 */
#include "core/usage.h"

#include "posix/standard_options.h"

namespace {

constexpr std::string_view kUsage = "Usage: kestra [-h | --help | --version]\n";

// The name param.dat is also written in loadSettings(), so a rename must change both.
constexpr std::string_view kHelp =
    "Keyboard menus for serial-line file transfers.\n"
    "\n"
    "Start kestra in the directory that holds its settings, param.dat, and its\n"
    "screens: TTYPE.BSV (the main menu), single.bsv, batch.bsv, rate.bsv and\n"
    "recovr.bsv. A key picks a menu or a transfer; Escape ends the run. The transfer\n"
    "runs through the command interpreter named by COMSPEC, or kcmd.\n"
    "Any other option is refused; every other argument is ignored.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The settings, the screens and every menu entry: man kestra\n";

} // namespace

void answerKestraOptions(int argc, char** argv) {
    // Leaves out argv[0]: with argc 3 the range is argv[1] and argv[2]. An argc of 0 would put its
    // start past its end.
    answerStandardOption({argv + 1, argv + argc}, "kestra", kUsage, kHelp);
}
