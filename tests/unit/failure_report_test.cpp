#include "console/failure.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string_view>

namespace {
// Four upper-case hexadecimal digits, a colon and four more.
bool isLocation(std::string_view text) {
    if (text.size() != 9 || text[4] != ':') return false;
    for (std::size_t i = 0; i < 9; ++i)
        if (i != 4 && !std::isdigit(static_cast<unsigned char>(text[i])) &&
            !(text[i] >= 'A' && text[i] <= 'F'))
            return false;
    return true;
}
} // namespace

TEST(FailureReport, ExactBytes) {
    std::string report = failureReport(Failure::FileNotFound, Where::here());
    const std::string head = "\r\nFile not found in module KESTRA   at address ";
    ASSERT_EQ(report.size(), head.size() + 9 + 2) << report;
    EXPECT_EQ(report.substr(0, head.size()), head);
    EXPECT_TRUE(isLocation(report.substr(head.size(), 9))) << report;
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

TEST(CodeLocation, NamesTheFailingStep) {
    auto first = Where::here();
    auto second = Where::here();
    EXPECT_TRUE(isLocation(codeLocation(first))) << codeLocation(first);
    EXPECT_NE(codeLocation(first), codeLocation(second)); // another line, another place
    EXPECT_EQ(codeLocation(first).substr(0, 4), codeLocation(second).substr(0, 4));
}
