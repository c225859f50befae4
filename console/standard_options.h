// The two options that GNU programs answer: --help and --version. The answer goes to
// standard output and the program ends with status 0 before anything else happens (1
// when the answer could not be written: a help text lost in a full disk is no success).
#pragma once
#include <span>
#include <string_view>

enum class StandardOption { None, Help, Version };

// The first "--help" or "--version" among the arguments; none after "--".
StandardOption findStandardOption(std::span<char* const> arguments);

// Answers the option among the arguments and ends the program; returns when there is none.
// `help` is the program's usage text, `program` its name on the version line.
void answerStandardOption(std::span<char* const> arguments, std::string_view program,
                          std::string_view help);
