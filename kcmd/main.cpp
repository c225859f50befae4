// kcmd, the command interpreter kestra hands its command lines to: runs one
// command line and exits with the command's status.
#include "kcmd/builtins.h"
#include "kcmd/output.h"
#include "kcmd/program_search.h"
#include "kcmd/usage.h"
#include "kcmd/words.h"

#include <string>
#include <string_view>

namespace {

constexpr int kUsageStatus = 2;
constexpr int kNotFoundStatus = 127;

int runLine(std::string_view text) {
    std::vector<std::string> words = splitWords(text);
    if (words.empty()) return 0;
    if (Builtin builtin = findBuiltin(words[0]))
        return builtin(Arguments(words.begin() + 1, words.end()));
    std::string program = findProgram(words[0]);
    if (program.empty()) {
        complain("No such command or program: " + words[0]);
        return kNotFoundStatus;
    }
    return runProgram(program, words);
}

} // namespace

int main(int argc, char** argv) {
    answerKcmdOptions(argc, argv);
    std::string_view option = argc > 1 ? argv[1] : "";
    if (option != "/C" && option != "/c") {
        complain("Usage: kcmd /C COMMAND-LINE");
        complain("Try 'kcmd --help' for more information.");
        return kUsageStatus;
    }
    // kestra passes the line as one argument; typed at a shell it may come in pieces.
    std::string text;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) text += ' ';
        text += argv[i];
    }
    return runLine(text);
}
