#pragma once
// The names a ZMODEM sender announces, read from the bytes it sends: each ZFILE header
// (binary, CRC-16 or CRC-32) is followed by a data subpacket whose first field is the name.
// A resume needs them before the receiver sees them. The scan does not check the CRCs: a
// name read from a damaged frame only costs a copy that is dropped untouched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ZfileScan {
    int state = 0;
    int left = 0; // header bytes still to skip
    bool escaped = false;
    std::string name;
    std::string info; // after the name: "SIZE DATE MODE ..." as the sender gives them
};

// A file header as the sender gave it.
struct ZfileHeader {
    std::string name;
    std::int64_t size = -1; // -1: not given
    std::int64_t date = 0;  // seconds since 1970 (UTC); 0: not given
};

// Pure: the size (decimal) and date (octal) at the start of the text after a ZFILE name.
void parseZfileInfo(const std::string& info, ZfileHeader& header);

// Feeds the next bytes; appends every header completed in them to headers.
void scanZfileHeaders(ZfileScan& scan, const unsigned char* bytes, std::size_t length,
                      std::vector<ZfileHeader>& headers);

// Feeds the next bytes; appends every name completed in them to names.
void scanZfileNames(ZfileScan& scan, const unsigned char* bytes, std::size_t length,
                    std::vector<std::string>& names);
