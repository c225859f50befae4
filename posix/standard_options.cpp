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

StandardOption findStandardOption(std::span<char* const> arguments) {
    for (const char* argument : arguments) {
        std::string_view word = argument;
        if (word == "--") break;
        if (word == "--help") return StandardOption::Help;
        if (word == "--version") return StandardOption::Version;
    }
    return StandardOption::None;
}

void answerStandardOption(std::span<char* const> arguments, std::string_view program,
                          std::string_view help) {
    StandardOption option = findStandardOption(arguments);
    if (option == StandardOption::None) return;
    std::string text;
    if (option == StandardOption::Help) {
        text = help;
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
