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
             "x\x18\x58y" + Bytes("\0", 1),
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
             Bytes("two\0", 4),
         {"one", "two"}},
    };
    for (const Case& c : cases)
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}})
            EXPECT_EQ(scan(c.bytes, piece), c.names) << c.what << ", pieces of " << piece;
}
