// The copy of DSZ that a staged transfer places in its transfer directory, and its
// deletion: only a file that this run's copy made is ever deleted.
#pragma once
#include <string>
#include <string_view>

// Runs the copy command unless the directory already holds a file of copyName (that
// one is used and kept, with a line saying so when it is not the copy's source) or
// names something other than a directory (never written over). Whatever the copy made
// is remembered, so that deleteDszCopy, or any stop before it, removes it.
void copyDszForStage(std::string_view source, std::string_view directory, std::string_view copyName,
                     const std::string& command);

// Deletes the copy that copyDszForStage made; nothing when it made none.
void deleteDszCopy();
