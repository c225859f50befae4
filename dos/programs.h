// Finding a program in a list of directories, as a search path such as $PATH names them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Pure: the entries of a search path in order ("a:b:c"); an empty entry stands for the
// current directory and is given as "".
std::vector<std::string> searchPathEntries(std::string_view pathValue);

enum class LetterCase { Exact, Ignored };

// The first executable regular file that one of names stands for, directory by directory,
// in each directory the names in order; "" when there is none. Every name is tried as
// written first; with LetterCase::Ignored, a directory where none of them is found that
// way is read once, for all of them, comparing letters without case.
std::string findProgram(const std::vector<std::string>& directories,
                        const std::vector<std::string>& names, LetterCase letterCase);
