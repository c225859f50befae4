// Directories and files, with DOS failure messages.
#pragma once
#include "console/where.h"
#include <string>
#include <string_view>

void changeDir(std::string_view directory, Where where = Where::here());

void deleteFiles(std::string_view pattern, Where where = Where::here());

// The whole content of a file opened for reading, with the failures of the
// failure table for files opened for reading.
std::string readWholeFile(std::string_view fileName, Where where = Where::here());

// Both texts name existing directories, and they are the same one (device and inode).
bool sameDirectory(std::string_view a, std::string_view b);

// The current directory, as a POSIX path.
std::string currentDirectory();
