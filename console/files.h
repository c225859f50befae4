// Directories and files, with DOS failure messages.
#pragma once
#include "console/where.h"
#include <functional>
#include <string>
#include <string_view>

void changeDir(std::string_view directory, Where where = Where::here());

// The most that one piece of readFilePieces holds.
inline constexpr std::size_t kFilePieceLimit = 65536;

// Hands the file's bytes to `take` a piece at a time, in order: the first of at most
// `first` bytes, each next one of at most as many as `take` returned (and kFilePieceLimit),
// until it returns 0 or the file ends. Nothing is read beyond what was asked for, so a
// reader that knows how much it needs reads that and no more. With `skipHoles` the holes of
// a sparse file are left out (for a reader to which bytes of code 0 are nothing), so a huge
// sparse file reads at once.
void readFilePieces(std::string_view fileName, bool skipHoles, std::size_t first,
                    const std::function<std::size_t(std::string_view)>& take,
                    Where where = Where::here());

// A failure's second line about a file or directory: "NAME (in DIR): REASON", the name as
// kestra was given it and the current directory it was looked for in (left out for a name
// that starts at the root).
std::string fileFailureDetail(std::string_view name, std::string_view reason);

// The current directory, as a POSIX path.
std::string currentDirectory();
