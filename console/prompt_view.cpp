#include "console/prompt_view.h"

#include "console/utf8.h"

namespace {
std::size_t width(const ReplyView& view) {
    return view.width > 0 ? static_cast<std::size_t>(view.width) : 1;
}

std::string csi(std::size_t count, char final) {
    return "\x1b[" + std::to_string(count) + final;
}

// Moves the cursor to `target`. With `forWriting`, standing on the last cell of
// the row before (pending wrap) is as good: the next character wraps by itself.
void moveTo(ReplyView& view, std::size_t target, bool forWriting, std::string& out) {
    if (target == view.cursor && (forWriting || !view.pendingWrap)) return;
    std::size_t w = width(view);
    std::size_t row = view.cursor / w, column = view.cursor % w;
    if (view.pendingWrap) {
        // Carriage return is the one move that every terminal agrees on from here.
        row = (view.cursor - 1) / w;
        column = 0;
        out += '\r';
    }
    std::size_t targetRow = target / w, targetColumn = target % w;
    if (targetRow < row) out += csi(row - targetRow, 'A');
    // Down by line feeds: they scroll when the reply's last row is the screen's
    // last, where cursor-down would stop.
    for (; row < targetRow; ++row) {
        out += "\r\n";
        column = 0;
    }
    if (targetColumn > column)
        out += csi(targetColumn - column, 'C');
    else if (targetColumn < column)
        out += csi(column - targetColumn, 'D');
    view.cursor = target;
    view.pendingWrap = false;
}

void put(ReplyView& view, std::string_view text, std::string& out) {
    if (text.empty()) return;
    out += text;
    view.cursor += utf8Length(text);
    view.pendingWrap = view.cursor % width(view) == 0;
}
} // namespace

ReplyView replyViewAfterPrompt(int width, int promptColumn, std::size_t promptLength) {
    ReplyView view{width, 0, 0, false};
    view.start = static_cast<std::size_t>(promptColumn > 0 ? promptColumn : 0) + promptLength;
    view.cursor = view.start;
    view.pendingWrap = promptLength > 0 && view.start % ::width(view) == 0;
    return view;
}

std::string redrawReply(ReplyView& view, const LineEdit& before, const LineEdit& after) {
    std::string out;
    // Cells are characters: each UTF-8 character takes one.
    if (before.text != after.text) {
        std::size_t first = 0;
        while (first < before.text.size() && first < after.text.size() &&
               before.text[first] == after.text[first])
            ++first;
        while (first > 0 && first < after.text.size() && isUtf8Continuation(after.text[first]))
            --first;
        std::string_view kept = std::string_view(after.text).substr(0, first);
        moveTo(view, view.start + utf8Length(kept), true, out);
        put(view, std::string_view(after.text).substr(first), out);
        std::size_t shown = utf8Length(before.text), now = utf8Length(after.text);
        if (now < shown) put(view, std::string(shown - now, ' '), out);
    }
    moveTo(view, view.start + utf8Length(std::string_view(after.text).substr(0, after.cursor)),
           false, out);
    return out;
}

std::string moveBehindReply(ReplyView& view, std::size_t length) {
    std::string out;
    moveTo(view, view.start + length, true, out);
    return out;
}

std::string leaveReply(ReplyView& view, std::size_t length) {
    std::string out;
    std::size_t end = view.start + length;
    moveTo(view, end, true, out);
    // When the reply filled its last row to the edge and the cursor already stands
    // at the start of the row below, that row is the next line.
    bool atNextLine = !view.pendingWrap && end % width(view) == 0 && end > 0;
    if (!atNextLine) out += "\r\n";
    view.cursor = 0;
    view.start = 0;
    view.pendingWrap = false;
    return out;
}
