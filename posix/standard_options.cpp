/*
 * Answers --help and --version, or refuses an unknown option, before the program does its work.
 * findStandardOption decides on the first option alone, and answerStandardOption writes the
 * matching text and exits; it returns only when there is no option. Texts go out through writeAll,
 * so a failed write is known before the exit status is chosen.
 */
#include "posix/standard_options.h"

#include "posix/io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#ifndef KESTRA_VERSION
#error "KESTRA_VERSION must give the version"
#endif

// The first option wins: "--help -x" gives Help, "-x --help" gives Unknown. The "--" test has to
// come before the general one, which would call it unknown; a lone "-" passes as an ordinary
// argument.
StandardOption findStandardOption(std::span<char* const> arguments) {
    for (const char* argument : arguments) {
        std::string_view word = argument;
        if (word == "--") break;
        if (word == "--help" || word == "-h") return StandardOption::Help;
        if (word == "--version") return StandardOption::Version;
        if (word.size() > 1 && word[0] == '-') return StandardOption::Unknown;
    }
    return StandardOption::None;
}

namespace {
constexpr int kUsageStatus = 2;

// Looks for the offending word again, since the enum doesn't carry it. The test must match the one
// in findStandardOption: that one returned Unknown at the first such word, so the first found here
// is the same.
[[noreturn]] void refuseUnknownOption(std::span<char* const> arguments, std::string_view program,
                                      std::string_view usage) {
    std::string_view word;
    for (const char* argument : arguments) {
        word = argument;
        if (word.size() > 1 && word[0] == '-') break;
    }
    std::string text = std::string(program) + ": unknown option: " + std::string(word) + "\n" +
                       std::string(usage) + "Try '" + std::string(program) +
                       " --help' for more information.\n";
    writeAll(STDERR_FILENO, text);
    std::exit(kUsageStatus);
}
} // namespace

// Call it before any other work, as it may end the program.
void answerStandardOption(std::span<char* const> arguments, std::string_view program,
                          std::string_view usage, std::string_view help) {
    StandardOption option = findStandardOption(arguments);
    if (option == StandardOption::None) return;
    if (option == StandardOption::Unknown) refuseUnknownOption(arguments, program, usage);
    std::string text;
    if (option == StandardOption::Help) {
        text = std::string(usage) + std::string(help);
    } else {
        text = std::string(program) +
               " " KESTRA_VERSION "\n"
               "Copyright (c) 2026 the kestra authors\n"
               "License MIT: <https://spdx.org/licenses/MIT.html>\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n";
    }
    if (!writeAll(STDOUT_FILENO, text)) {
        std::string report = std::string(program) + ": write error: " + std::strerror(errno) + "\n";
        writeAll(STDERR_FILENO, report);
        std::exit(EXIT_FAILURE);
    }
    std::exit(EXIT_SUCCESS);
}
