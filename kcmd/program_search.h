// Finding the program that a command line names, and running it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Pure: the directories searched for a program, in order: the current one ("")
// first, then each entry of `pathValue` (PATH), an empty entry standing for the
// current one.
std::vector<std::string> searchDirectories(std::string_view pathValue);

// Pure: the names tried in each directory: NAME, NAME.com, NAME.exe, NAME.bat.
std::vector<std::string> candidateNames(std::string_view name);

// The first executable regular file that `name` stands for (case-blind), or ""
// when there is none. A name holding a separator is that file; any other is
// searched for in the directories above, with $PATH as the search path.
std::string findProgram(std::string_view name);

// Pure: the line that says a program was killed, "dsz: ended by signal 11
// (Segmentation fault)".
std::string signalReport(std::string_view name, int signal);

// Runs `path` with `words` as its arguments (words[0] as typed) and the
// environment unchanged; waits for it. The program's exit status, or 128 plus
// the signal that ended it, which is then named on standard error.
int runProgram(const std::string& path, const std::vector<std::string>& words);
