/*
 * Builds the byte strings that abort a transfer; nothing is written to the line here.
 */
#include "standins/line/cancel_bytes.h"

namespace {
constexpr char kCan = 0x18;
constexpr char kBackspace = 0x08;
constexpr char kSoh = 0x01;
constexpr std::size_t kLongestData = 90; // a short packet: length fits in one character

char toChar(int value) {
    return static_cast<char>(value + 32);
}
} // namespace

std::string zmodemCancel() {
    return std::string(10, kCan) + std::string(10, kBackspace);
}

std::string kermitErrorPacket(const std::string& text) {
    std::string data = text.substr(0, kLongestData);
    for (char& c : data)
        if (c < 32 || c > 126 || c == '#') c = ' ';
    std::string body;
    body += toChar(static_cast<int>(data.size()) + 3); // sequence, type, data, check
    body += toChar(0);
    body += 'E';
    body += data;
    int sum = 0;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    // Folds bits 6 and 7 into the low six: for empty text the sum is 35 + 32 + 69 = 136, giving
    // (136 + 2) & 63 = 10, sent as '*'.
    body += toChar((sum + ((sum & 192) / 64)) & 63);
    return std::string(1, kSoh) + body + "\r";
}
