// The rules that take a reply from an edited line. Pure.
#pragma once
#include <string>
#include <string_view>

struct Reply {
    bool accepted; // false: "Redo from start"
    std::string text;
};

Reply parseReply(std::string_view line);
