// Finding a program in a list of directories, as a search path such as $PATH names them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Pure: the entries of a search path in order ("a:b:c"); an empty entry stands for the
// current directory and is given as "".
std::vector<std::string> searchPathEntries(std::string_view pathValue);

// The first executable regular file that one of names stands for, letter for letter,
// directory by directory, in each directory the names in order; "" when there is none.
std::string findProgram(const std::vector<std::string>& directories,
                        const std::vector<std::string>& names);
