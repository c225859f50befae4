#pragma once
// The checks on programs, files and directories that come before any transfer. Each says
// what is wrong, one line per problem.
#include <cstdint>
#include <string>
#include <vector>

// The files that names stand for, wildcards expanded, and their sizes as the check found
// them (-1: it could not tell); true when every one is a readable regular file and every
// wildcard matched.
bool expandSendNames(const std::vector<std::string>& names, std::vector<std::string>& files,
                     std::vector<std::int64_t>& sizes);

// True when dir (empty: the current directory) exists, is a directory and can be written.
bool checkReceiveDir(const std::string& dir);

// Where a receive named by text goes: into a directory (text empty, ending in a separator,
// or naming a directory), or as a file (asName) in its directory.
void receiveTarget(const std::string& text, std::string& dir, std::string& asName);
