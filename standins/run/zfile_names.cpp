/*
 * Picks file headers out of a byte stream with a state machine that takes one byte at a time: pad,
 * ZDLE, frame type, the rest of the header, then name and fields. ZfileScan holds the state, so a
 * header may be cut anywhere between two calls, provided each stream keeps its own scan and its
 * bytes come in order. Once the fields end, parseZfileInfo reads their text and the finished
 * header is appended.
 */
#include "standins/run/zfile_names.h"

#include <cstdint>

namespace {

constexpr unsigned char zpad = '*', zdle = 0x18, zbin = 'A', zbin32 = 'C', zfile = 4;
constexpr std::size_t longestName = 1024, longestInfo = 256;

enum State { Idle, Pad, Dle, Type, Header, Data, Info };

// The byte a ZDLE escape stands for; -1 for the end of a subpacket or a frame.
int unescape(unsigned char c) {
    if (c >= 0x68 && c <= 0x6b) return -1; // ZCRCE ZCRCG ZCRCQ ZCRCW
    if (c == 'l') return 0x7f;
    if (c == 'm') return 0xff;
    // Flips bit 6: an escaped 0x58 gives back 0x18, ZDLE itself.
    return c ^ 0x40;
}

} // namespace

void parseZfileInfo(const std::string& info, ZfileHeader& header) {
    std::size_t at = 0;
    auto number = [&](int base, std::int64_t& value) {
        while (at < info.size() && info[at] == ' ')
            ++at;
        std::int64_t n = 0;
        std::size_t start = at;
        // Stops before n can overflow; the digit left over makes whole false, so value keeps what
        // it had.
        while (at < info.size() && info[at] >= '0' && info[at] < '0' + base &&
               n < (INT64_MAX - base) / base)
            n = n * base + (info[at++] - '0');
        bool whole = at > start && (at == info.size() || info[at] == ' ');
        if (whole) value = n;
        return whole;
    };
    // The date is known only by its place after the size, so without a whole size it isn't looked
    // for.
    if (number(10, header.size)) number(8, header.date);
}

void scanZfileHeaders(ZfileScan& scan, const unsigned char* bytes, std::size_t length,
                      std::vector<ZfileHeader>& headers) {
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
            // Counted after unescaping: an escape pair takes one off left, not two.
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
            scan.info.clear();
        } else if (scan.state == Header) {
            if (--scan.left == 0) scan.state = Data;
        } else if (scan.state == Data) {
            // An empty name, a subpacket that ends inside the name or a 1025th byte drops the
            // header; 1024 bytes followed by NUL still pass.
            if (value <= 0 || scan.name.size() == longestName) {
                scan.state = value == 0 && !scan.name.empty() ? Info : Idle;
            } else {
                scan.name += static_cast<char>(value);
            }
        } else if (value <= 0 || scan.info.size() == longestInfo ||
                   !(value == ' ' || (value >= '0' && value <= '9'))) {
            // The end of the subpacket, or of the fields: the header is whole.
            ZfileHeader found;
            found.name = scan.name;
            parseZfileInfo(scan.info, found);
            headers.push_back(found);
            // The byte that ended the fields may already be the pad of the next frame.
            scan.state = c == zpad ? Pad : Idle;
        } else {
            scan.info += static_cast<char>(value);
        }
    }
}

void scanZfileNames(ZfileScan& scan, const unsigned char* bytes, std::size_t length,
                    std::vector<std::string>& names) {
    std::vector<ZfileHeader> headers;
    scanZfileHeaders(scan, bytes, length, headers);
    // A header sent twice gives its name twice.
    for (const ZfileHeader& found : headers)
        names.push_back(found.name);
}
