/*
 * Builds the byte strings that call off a ZMODEM or a Kermit transfer from this side.
 */
#include "standins/cancel_bytes.h"

namespace {
constexpr char can = 0x18;
constexpr char backspace = 0x08;
constexpr char soh = 0x01;
constexpr std::size_t longestData = 90; // a short packet: length fits in one character

char toChar(int value) {
    return static_cast<char>(value + 32);
}
} // namespace

std::string zmodemCancel() {
    return std::string(10, can) + std::string(10, backspace);
}

std::string kermitErrorPacket(const std::string& text) {
    std::string data = text.substr(0, longestData);
    // '#' is Kermit's usual control prefix and would change the character after it.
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
    // Folds the sum's top two bits into six: empty text sums to 35 + 32 + 69 = 136, then (136 + 2)
    // & 63 = 10, sent as '*'.
    body += toChar((sum + ((sum & 192) / 64)) & 63);
    return std::string(1, soh) + body + "\r";
}
