// Paths on a POSIX file system: joined, the current directory named, and what a path is.
#pragma once
#include <string>
#include <string_view>

// Pure: name inside directory, with one "/" between them ("" directory: name alone).
std::string joinPath(std::string_view directory, std::string_view name);

// Pure: a directory as the system calls take it: "" (the current directory) as ".".
std::string dirPath(std::string_view directory);

// Following symbolic links, as opening the path would.
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
bool isExecutableFile(const std::string& path);
