/*
 * Turns decimal digits into a port from 1 to 999, with 0 as the answer for anything else.
 */
#include "standins/args/port_number.h"

namespace {
constexpr int kHighestPort = 999;
}

int leadingPortNumber(const std::string& text, std::size_t& count) {
    int value = 0;
    count = 0;
    while (count < text.size() && text[count] >= '0' && text[count] <= '9') {
        // Adding stops past 999, so a long run cannot overflow, yet count still covers it: "12345"
        // stops at 1234, count 5.
        if (value <= kHighestPort) value = value * 10 + (text[count] - '0');
        ++count;
    }
    if (count == 0 || value < 1 || value > kHighestPort) return 0;
    return value;
}

int parsePortNumber(const std::string& digits) {
    std::size_t count = 0;
    int port = leadingPortNumber(digits, count);
    return count == digits.size() ? port : 0;
}
