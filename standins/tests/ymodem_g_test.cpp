#include "standins/ymodem_g.h"

#include <gtest/gtest.h>

namespace {

BatchHeader header(const std::string& text) {
    std::string block = text;
    block.resize(128, '\0');
    return parseBatchHeader(reinterpret_cast<const unsigned char*>(block.data()), block.size());
}

} // namespace

TEST(StandinYmodemG, CrcIsTheXmodemOne) {
    const std::string check = "123456789";
    EXPECT_EQ(ymodemCrc(reinterpret_cast<const unsigned char*>(check.data()), check.size()),
              0x31c3);
    EXPECT_EQ(ymodemCrc(nullptr, 0), 0);
}

TEST(StandinYmodemG, BatchHeaderGivesNameSizeAndTime) {
    BatchHeader h = header(std::string("first.bin\0", 10) + "300000 14723465611 100644 0 1 300000");
    EXPECT_FALSE(h.endOfBatch);
    EXPECT_EQ(h.name, "first.bin");
    EXPECT_TRUE(h.haveSize);
    EXPECT_EQ(h.size, 300000u);
    EXPECT_EQ(h.modified, 014723465611);

    BatchHeader bare = header(std::string("a\0", 2));
    EXPECT_FALSE(bare.haveSize);
    EXPECT_EQ(bare.modified, 0);

    EXPECT_TRUE(header("").endOfBatch);
    // A name that fills the block leaves no room for a size.
    std::string full(128, 'x');
    BatchHeader long_ = parseBatchHeader(reinterpret_cast<const unsigned char*>(full.data()), 128);
    EXPECT_EQ(long_.name, full);
    EXPECT_FALSE(long_.haveSize);
}

TEST(StandinYmodemG, ReceivedNamesStayInTheDirectory) {
    struct Case {
        std::string sent, stored;
    } const cases[] = {
        {"plain.txt", "plain.txt"},
        {"../../etc/passwd", "passwd"},
        {"C:\\DOS\\A.ZIP", "A.ZIP"},
        {"/abs/name", "name"},
        {"..", "_"},
        {".", "_"},
        {"dir/", "_"},
        {"bell\a\x1b[2J.txt", "bell__[2J.txt"},
        {"del\x7f", "del_"},
        {"Second File.bin", "Second File.bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(receivedFileName(c.sent), c.stored) << c.sent;
}
