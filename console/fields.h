// Settings fields: the reader of a file's text fields.
#pragma once
#include "console/where.h"
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct FieldsRead {
    std::vector<std::string> fields; // the fields read, in file order
    bool pastEnd;                    // the bytes ended before a field asked for began
};

// Pure: reads up to `count` fields from the bytes of a file.
FieldsRead parseFields(std::string_view bytes, std::size_t count);

// Opens the named file, reads `count` fields, closes it. Failures end the run.
std::vector<std::string> readSettingsFields(std::string_view fileName, std::size_t count,
                                            Where where = Where::here());
