#pragma once
// Receive areas left behind by a stand-in that was killed before it could move its files
// in. Each area is locked by the stand-in that made it for as long as that stand-in runs,
// so an area nobody holds is a leftover, and the next receive in its directory recovers it.
//
// A user's areas in a directory are all in one hidden directory of a fixed name,
// `.kestra-receive-UID` (receive_area.h), so that they are found with one look-up, however
// many files the directory holds.
#include "standins/receive/receive_area.h"

#include <string>
#include <vector>

// Recovers every leftover area in `dir` (empty: the current directory) as the run that
// left it would have: its files moved in (NAME.0 where the name is taken), a resume's copy
// put in place of the partial it extends only when the run recorded it as one, and what
// was left partial recorded. Says so in a line an area; returns what became of each file.
std::vector<SettledFile> recoverLeftoverAreas(const std::string& dir);
