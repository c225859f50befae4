// Directories and files, with DOS failure messages.
#pragma once
#include <source_location>
#include <string>
#include <string_view>

void changeDir(std::string_view directory,
               std::source_location where = std::source_location::current());

void deleteFiles(std::string_view pattern,
                 std::source_location where = std::source_location::current());

// The whole content of a file opened for reading, with the failures of the
// failure table for files opened for reading.
std::string readWholeFile(std::string_view fileName,
                          std::source_location where = std::source_location::current());

// Both texts name existing directories, and they are the same one (device and inode).
bool sameDirectory(std::string_view a, std::string_view b);

// The current directory, as a POSIX path.
std::string currentDirectory();
