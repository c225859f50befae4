/*
 * Checks the YMODEM helpers on byte strings built in memory: the CRC, the check of one block, the
 * reading of block 0 and the cleaning of received names. The block tests get their check bytes
 * from ymodemCrc itself, so a wrong CRC would agree with itself there; the fixed values in the CRC
 * test are what rules that out.
 */
#include "standins/engines/ymodem_g.h"

#include <gtest/gtest.h>

namespace {

// The text is filled up to 128 bytes with NULs, or cut at 128, so a short header looks as it does
// in a real block 0.
BatchHeader header(const std::string& text) {
    std::string block = text;
    block.resize(128, '\0');
    return parseBatchHeader(reinterpret_cast<const unsigned char*>(block.data()), block.size());
}

// A block as a sender puts it on the line: lead, number, complement, data, CRC.
std::string lineBlock(int lead, int number, const std::string& data) {
    // Number and complement add up to 0xff: 5 goes out as 0x05 0xfa.
    std::string block = {static_cast<char>(lead), static_cast<char>(number),
                         static_cast<char>(0xff - number)};
    block += data;
    // The CRC covers the data alone, not the three bytes in front, and goes out high byte first.
    std::uint16_t crc = ymodemCrc(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    block += static_cast<char>(crc >> 8);
    block += static_cast<char>(crc & 0xff);
    return block;
}

} // namespace

TEST(StandinYmodemG, CrcIsTheXmodemOne) {
    const std::string check = "123456789";
    EXPECT_EQ(ymodemCrc(reinterpret_cast<const unsigned char*>(check.data()), check.size()),
              0x31c3);
    // With length 0 the null pointer is not read, and the result is the start value 0.
    EXPECT_EQ(ymodemCrc(nullptr, 0), 0);
    const std::string even = "12345678";
    EXPECT_EQ(ymodemCrc(reinterpret_cast<const unsigned char*>(even.data()), even.size()), 0x9015);
    std::string block;
    for (int i = 0; i < 1024; ++i)
        block += static_cast<char>(i & 0xff);
    EXPECT_EQ(ymodemCrc(reinterpret_cast<const unsigned char*>(block.data()), block.size()),
              0xc2e0);
}

TEST(StandinYmodemG, BlocksAreReadWhereTheyLie) {
    std::string kilo(1024, '\0');
    for (std::size_t i = 0; i < kilo.size(); ++i)
        kilo[i] = static_cast<char>(i * 7);
    const std::string sound = lineBlock(0x02, 5, kilo);
    // Flips a single bit in a copy, so the sound block stays usable for the other cases; number 5
    // becomes 0x45.
    auto changed = [](std::string bytes, std::size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        BlockCheck check;
        int number;
        // The lead byte alone settles the length, so it is expected for short input too. A 1K
        // block takes 3 + 1024 + 2 = 1029 bytes, which puts the last data byte at 1026 and the
        // last CRC byte at 1028.
        std::size_t length;
    } const cases[] = {
        {"1K block", sound, BlockCheck::Sound, 5, 1024},
        {"1K block and the next one's start", sound + "\x02\x06", BlockCheck::Sound, 5, 1024},
        {"128-byte block", lineBlock(0x01, 0, std::string(128, 'h')), BlockCheck::Sound, 0, 128},
        {"all but the last CRC byte", sound.substr(0, sound.size() - 1), BlockCheck::Short, 0,
         1024},
        {"the lead byte alone", "\x01", BlockCheck::Short, 0, 128},
        {"complement damaged", changed(sound, 2), BlockCheck::NumberDamaged, 5, 1024},
        {"number damaged", changed(sound, 1), BlockCheck::NumberDamaged, 0x45, 1024},
        {"first data byte damaged", changed(sound, 3), BlockCheck::DataDamaged, 5, 1024},
        {"last data byte damaged", changed(sound, 1026), BlockCheck::DataDamaged, 5, 1024},
        {"CRC damaged", changed(sound, 1028), BlockCheck::DataDamaged, 5, 1024},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        BlockSeen seen = parseBlock(bytes, c.bytes.size());
        EXPECT_EQ(seen.check, c.check) << c.what;
        EXPECT_EQ(seen.length, c.length) << c.what;
        EXPECT_EQ(seen.size, c.length + 5) << c.what;
        // For a short block the number in the table is only a filler, and the data pointer is not
        // checked either.
        if (c.check == BlockCheck::Short) continue;
        EXPECT_EQ(seen.number, c.number) << c.what;
        // The data is pointed to inside the caller's buffer, so that buffer has to outlive the
        // result.
        EXPECT_EQ(seen.data, bytes + 3) << c.what;
    }
}

TEST(StandinYmodemG, BatchHeaderGivesNameSizeAndTime) {
    // The count of 10 keeps the NUL after the nine letters in the string. The size is decimal and
    // the time octal.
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

// Both kinds of slash separate directories and only the last part is kept. If that is empty, "."
// or "..", the name becomes "_", and each control byte turns into one "_".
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
