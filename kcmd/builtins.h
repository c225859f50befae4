// The commands that kcmd carries out itself: TYPE, COPY and CLS. Each takes the
// words after the command's name and returns the command's exit status.
#pragma once
#include <string>
#include <string_view>
#include <vector>

using Arguments = std::vector<std::string>;
using Builtin = int (*)(const Arguments& arguments);

// Pure: the built-in command named `word` (letters without case), or nullptr.
Builtin findBuiltin(std::string_view word);

// TYPE NAME: the file's bytes, unchanged, on standard output.
int typeCommand(const Arguments& arguments);

// COPY SOURCE [TARGET]: one file or a wildcard set into a file or a directory
// (the current one by default), keeping the permission bits.
int copyCommand(const Arguments& arguments);

// CLS: erases the screen in the current rendition and homes the cursor.
int clsCommand(const Arguments& arguments);

// Pure: the report line of COPY, "        N file(s) copied".
std::string copiedReport(int count);
