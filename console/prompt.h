// The reply line under a prompt: typed, edited a key at a time, and taken when Enter ends it.
#pragma once
#include "console/where.h"

#include <string>
#include <string_view>

// Shows the prompt and "? ", edits one reply line, returns the accepted reply. End of
// input ends the run with "Input past end of file", reported at `where`.
std::string promptLine(std::string_view prompt, Where where = Where::here());

// The editing state of a reply line, changed by one key at a time. Pure.
constexpr std::size_t kReplyLimit = 255;
struct LineEdit {
    std::string text;
    std::size_t cursor = 0;
};
enum class EditResult { Changed, Unchanged, Bell, Enter, Break };
EditResult applyEditKey(LineEdit& edit, const std::string& key);
