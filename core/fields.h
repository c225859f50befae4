// Settings fields: the reader of a file's text fields.
#pragma once
#include "console/where.h"
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The most of one field that is kept. A field has no length limit, but nothing takes this
// much of one: a command line holds 124 bytes, and a path of 4096 is too long already
// (PATH_MAX counts the terminating zero). A field that reaches it is kept as its first
// kFieldLimit bytes, untrimmed, and is used as the whole one would be: refused by a command
// line, not found as a path. What lies beyond is not kept, and beyond the last field asked
// for not read.
inline constexpr std::size_t kFieldLimit = 4096;

struct FieldsRead {
    std::vector<std::string> fields; // the fields read, in file order
    bool pastEnd;                    // the bytes ended before a field asked for began
};

// Pure: reads up to `count` fields from the bytes of a file.
FieldsRead parseFields(std::string_view bytes, std::size_t count);

// Opens the named file, reads `count` fields, closes it. Failures end the run.
std::vector<std::string> readSettingsFields(std::string_view fileName, std::size_t count,
                                            Where where = Where::here());
