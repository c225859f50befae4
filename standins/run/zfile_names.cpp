#include "standins/run/zfile_names.h"

namespace {

constexpr unsigned char zpad = '*', zdle = 0x18, zbin = 'A', zbin32 = 'C', zfile = 4;
constexpr std::size_t longestName = 1024;

enum State { Idle, Pad, Dle, Type, Header, Data };

// The byte a ZDLE escape stands for; -1 for the end of a subpacket or a frame.
int unescape(unsigned char c) {
    if (c >= 0x68 && c <= 0x6b) return -1; // ZCRCE ZCRCG ZCRCQ ZCRCW
    if (c == 'l') return 0x7f;
    if (c == 'm') return 0xff;
    return c ^ 0x40;
}

} // namespace

void scanZfileNames(ZfileScan& scan, const unsigned char* bytes, std::size_t length,
                    std::vector<std::string>& names) {
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = bytes[i];
        if (scan.state == Idle || scan.state == Pad) {
            if (c == zpad)
                scan.state = Pad;
            else if (c == zdle && scan.state == Pad)
                scan.state = Dle;
            else
                scan.state = Idle;
            continue;
        }
        if (scan.state == Dle) {
            scan.state = c == zbin || c == zbin32 ? Type : Idle;
            scan.left = c == zbin ? 4 + 2 : 4 + 4; // flags and CRC after the type
            scan.escaped = false;
            continue;
        }
        // The rest is ZDLE-escaped.
        int value = c;
        if (scan.escaped) {
            scan.escaped = false;
            value = unescape(c);
        } else if (c == zdle) {
            scan.escaped = true;
            continue;
        }
        if (scan.state == Type) {
            scan.state = value == zfile ? Header : Idle;
            scan.name.clear();
        } else if (scan.state == Header) {
            if (--scan.left == 0) scan.state = Data;
        } else if (value <= 0 || scan.name.size() == longestName) {
            if (value == 0 && !scan.name.empty()) names.push_back(scan.name);
            scan.state = Idle;
        } else {
            scan.name += static_cast<char>(value);
        }
    }
}
