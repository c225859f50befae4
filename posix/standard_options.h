// The options that GNU programs answer: --help (also -h) and --version. The answer goes to
// standard output and the program ends with status 0 before anything else happens (1
// when the answer could not be written: a help text lost in a full disk is no success).
// Any other argument that starts with "-" is an unknown option: one line saying so and
// the usage on standard error, status 2.
#pragma once
#include <span>
#include <string_view>

enum class StandardOption { None, Help, Version, Unknown };

// The first option among the arguments ("-h", "--help", "--version", or any other word
// that starts with "-" but "-" itself); none after "--".
StandardOption findStandardOption(std::span<char* const> arguments);

// Answers the option among the arguments and ends the program; returns when there is none.
// `usage` is the program's usage lines, `help` what the help text says after them,
// `program` its name on the version line and in front of the unknown option.
void answerStandardOption(std::span<char* const> arguments, std::string_view program,
                          std::string_view usage, std::string_view help);
