// The one menu loop: every menu is a table of rows, each with the keys that choose it.
#pragma once
#include "console/keyboard.h"

#include <span>
#include <string>
#include <string_view>

// Pure: whether the key text is one of the characters of `keys`. Extended keys
// (two characters) and the empty text match no row. A loop, not find(): that calls memchr,
// which the C library binds at its first call, on the way from the first key to its screen.
constexpr bool keyMatches(std::string_view keys, std::string_view key) {
    if (key.size() != 1) return false;
    for (char c : keys)
        if (c == key[0]) return true;
    return false;
}

// Waits for a key of one of the rows and returns the first row it chooses; every
// other key is dropped. The screen is left as it is.
// End of input while it waits is reported at the caller's place.
template <typename Row>
const Row& chooseRow(std::span<const Row> rows, Where where = Where::here()) {
    for (;;) {
        std::string key = readKey(where);
        for (const Row& row : rows)
            if (keyMatches(row.keys, key)) return row;
    }
}
