/*
 * Feeds raw ZMODEM bytes to the scanner that picks file names, sizes and dates out of passing
 * ZFILE headers. The scanner keeps its place in a ZfileScan between calls, so the name cases are
 * run in pieces of several sizes and must give the same names each time. The size and date fields
 * are also tried directly through parseZfileInfo.
 */
#include "standins/run/zfile_names.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::string;
const Bytes zfileBin = "*\x18"
                       "A\x04"
                       "\0\0\0\0"
                       "cc";
const Bytes zfileBin32 = "**\x18"
                         "C\x04"
                         "\x01\0\0\0"
                         "cccc";

// One scan state and one list serve for all pieces, so a header may begin in one piece and end in
// another. The piece size must not be 0, or the loop would never advance.
std::vector<std::string> scan(const Bytes& bytes, std::size_t piece) {
    ZfileScan s;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        Bytes part = bytes.substr(at, piece);
        scanZfileNames(s, reinterpret_cast<const unsigned char*>(part.data()), part.size(), names);
    }
    return names;
}

} // namespace

TEST(StandinZfileNames, ReadsTheNamesAnnounced) {
    // A byte after 0x18 is escaped by XOR with 0x40: 0x44 stands for the frame type 0x04, and 0x58
    // for a 0x18 within the name. A name counts once its NUL arrives; a subpacket that closes
    // earlier gives none.
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> names;
    } const cases[] = {
        {"CRC-16 header",
         Bytes(zfileBin.data(), 10) +
             Bytes("first.bin\0"
                   "300000 0",
                   18) +
             "\x18k",
         {"first.bin"}},
        {"CRC-32 header",
         Bytes(zfileBin32.data(), 13) +
             Bytes("a b\0"
                   "1",
                   5) +
             "\x18k",
         {"a b"}},
        {"escaped bytes in the name and the header",
         Bytes("*\x18"
               "A\x18\x44\0\0\0\0cc",
               11) +
             "x\x18\x58y" + Bytes("\0", 1) + "\x18k",
         {"x\x18y"}},
        {"a header of another frame",
         Bytes("*\x18"
               "A\x0a\0\0\0\0cc"
               "zz\0",
               13),
         {}},
        {"a hex header is not a ZFILE",
         Bytes("**\x18"
               "B0400000000",
               14) +
             "abc" + Bytes("\0", 1),
         {}},
        {"a subpacket that ends before a NUL",
         Bytes(zfileBin.data(), 10) + "abc\x18k" + Bytes("\0", 1),
         {}},
        {"two files",
         Bytes(zfileBin.data(), 10) + Bytes("one\0", 4) + "data" + Bytes(zfileBin.data(), 10) +
             Bytes("two\0", 4) + "\x18k",
         {"one", "two"}},
    };
    // Single bytes split every escape and header, and 4096 is longer than each case, so everything
    // comes in one call.
    for (const Case& c : cases)
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}})
            EXPECT_EQ(scan(c.bytes, piece), c.names) << c.what << ", pieces of " << piece;
}

// The size is decimal and the date octal, read in that order. A size that is missing, malformed or
// too large gives -1 and leaves the date at 0 even if a valid one follows, whereas a bad date does
// not spoil the size before it.
TEST(StandinZfileNames, ReadsTheSizeAndDateOfEachHeader) {
    struct Case {
        const char* info;
        std::int64_t size, date;
    } const cases[] = {
        {"300000 14734657123 100644 0 1 300000", 300000, 014734657123},
        {"20", 20, 0},
        {"", -1, 0},
        {"12x 7", -1, 0}, // not a number: nothing taken
        {"5 9", 5, 0},    // 9 is not an octal digit
        {"99999999999999999999999 1", -1, 0},
    };
    for (const Case& c : cases) {
        ZfileHeader header;
        parseZfileInfo(c.info, header);
        EXPECT_EQ(header.size, c.size) << c.info;
        EXPECT_EQ(header.date, c.date) << c.info;
    }
    // Over the line, the fields end with the subpacket.
    ZfileScan s;
    std::vector<ZfileHeader> headers;
    // No NUL follows the fields; the 0x18 and k that close the subpacket complete them, and the xx
    // behind must not run into the date.
    Bytes bytes = Bytes(zfileBin.data(), 10) + Bytes("f\0", 2) + "1024 17" + "\x18k" + "xx";
    scanZfileHeaders(s, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                     headers);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].name, "f");
    EXPECT_EQ(headers[0].size, 1024);
    EXPECT_EQ(headers[0].date, 017);
}
