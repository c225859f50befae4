// The place in the program that a failing step stands at, taken at the call site
// through a default argument (clang 14 with libstdc++ has no Where).
#pragma once

struct Where {
    const char* file;
    unsigned line;

    static constexpr Where here(const char* file = __builtin_FILE(),
                                unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};
