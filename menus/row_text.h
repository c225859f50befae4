// A text held inside its menu row instead of pointed to. Rows of these hold no
// addresses, so the tables are read-only data as compiled and give the loader
// nothing to relocate when the program starts.
#pragma once
#include <cstddef>
#include <string_view>

template <std::size_t Capacity> struct Text {
    char bytes[Capacity + 1] = {};

    constexpr Text() = default; // the empty text
    template <std::size_t N> consteval Text(const char (&literal)[N]) {
        static_assert(N <= Capacity + 1, "a text longer than its place in the row");
        for (std::size_t i = 0; i < N; ++i)
            bytes[i] = literal[i];
    }

    // Its length counted here, not by strlen: that is bound by the C library at its first
    // call, which would be on the way from the first key to its screen.
    constexpr operator std::string_view() const {
        std::size_t length = 0;
        while (length < Capacity && bytes[length] != '\0')
            ++length;
        return {bytes, length};
    }
    constexpr bool empty() const { return bytes[0] == '\0'; }
};
