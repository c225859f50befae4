#pragma once
// lrzsz does not check its writes: on a full disk it ends "Transfer complete" with a
// shortened file. A receive that leaves its file system without room is taken as cut
// short by it.
#include <string>

// True when the file system that holds path has no block (or no inode) left for this
// user.
bool noSpaceLeft(const std::string& path);
