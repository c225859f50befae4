#pragma once
// Receive areas left behind by a stand-in that was killed before it could move its files
// in. Each area is locked by the stand-in that made it for as long as that stand-in runs,
// so an area nobody holds is a leftover, and the next receive in its directory recovers it.
#include <string>

// Holds the area made at `scratch` for as long as this process runs.
void lockReceiveArea(const std::string& scratch);

// Recovers every leftover area in `dir` (empty: the current directory): its files are
// moved in, or put in place of a file they continue, as the run that left them would have
// done, with a line saying so.
void recoverLeftoverAreas(const std::string& dir);
