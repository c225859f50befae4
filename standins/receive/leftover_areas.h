#pragma once
// Receive areas left behind by a stand-in that was killed before it could move its files
// in. Each area is locked by the stand-in that made it for as long as that stand-in runs,
// so an area nobody holds is a leftover, and the next receive in its directory recovers it.
//
// A user's areas in a directory are all in one hidden directory of a fixed name,
// `.kestra-receive-UID`, so that they are found with one look-up, however many files the
// directory holds.
#include <string>

// The directory of this user's areas in dir (empty: the current directory).
std::string userAreas(const std::string& dir);

// Holds the area made at `scratch` for as long as this process runs.
void lockReceiveArea(const std::string& scratch);

// Recovers every leftover area in `dir` (empty: the current directory): its files are
// moved in, or put in place of a file they continue, as the run that left them would have
// done, with a line saying so.
void recoverLeftoverAreas(const std::string& dir);
