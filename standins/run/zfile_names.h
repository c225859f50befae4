#pragma once
// The names a ZMODEM sender announces, read from the bytes it sends: each ZFILE header
// (binary, CRC-16 or CRC-32) is followed by a data subpacket whose first field is the name.
// A resume needs them before the receiver sees them. The scan does not check the CRCs: a
// name read from a damaged frame only costs a copy that is dropped untouched.
#include <cstddef>
#include <string>
#include <vector>

struct ZfileScan {
    int state = 0;
    int left = 0; // header bytes still to skip
    bool escaped = false;
    std::string name;
};

// Feeds the next bytes; appends every name completed in them to names.
void scanZfileNames(ZfileScan& scan, const unsigned char* bytes, std::size_t length,
                    std::vector<std::string>& names);
