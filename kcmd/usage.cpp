/*
 * Answers the standard options, but looks only at the arguments ahead of the first /C or /c. The
 * texts are constants handed to answerStandardOption together with that range.
 */
#include "kcmd/usage.h"

#include "posix/standard_options.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kUsage = "Usage: kcmd /C COMMAND-LINE\n"
                                    "       kcmd -h | --help | --version\n";

// States the rules of splitWords, candidateNames and searchDirectories in words, so a change to
// those needs one here.
constexpr std::string_view kHelp =
    "Run one DOS-style command line, for kestra, and exit with its status.\n"
    "\n"
    "The line is split into words at blanks and tabs (double quotes group). The\n"
    "first word names a built-in command (TYPE, COPY, CLS) or a program, looked for\n"
    "in the current directory first, then on PATH, as NAME, NAME.com, NAME.exe or\n"
    "NAME.bat, without regard to letter case. No shell is involved.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Built-in commands, names and the search for programs: man kcmd\n";

} // namespace

void answerKcmdOptions(int argc, char** argv) {
    // For "kcmd /C dsz --help" the range is empty and --help stays with dsz; without /C the range
    // runs to the last argument.
    char** end = std::find_if(argv + 1, argv + argc, [](const char* argument) {
        std::string_view word = argument;
        return word == "/C" || word == "/c";
    });
    answerStandardOption({argv + 1, end}, "kcmd", kUsage, kHelp);
}
