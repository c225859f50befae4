#include "console/prompt.h"

#include "console/display.h"
#include "console/failure.h"
#include "console/key_decoder.h"
#include "console/keyboard.h"
#include "console/prompt_view.h"
#include "console/reply.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "console/utf8.h"

namespace {

EditResult moved(LineEdit& edit, std::size_t cursor) {
    if (cursor == edit.cursor) return EditResult::Unchanged;
    edit.cursor = cursor;
    return EditResult::Changed;
}

// One reply line, typed and edited on the screen until Enter.
std::string editLine(std::string_view prompt, Where where) {
    bool fromTerminal = keyboardIsTerminal();
    int column = 0; // where no terminal can be asked, the prompt starts a line
    int row = -1;   // and its row is not known
    if (consoleInteractive()) {
        CursorPosition at = askCursorPosition();
        if (at.known && at.column > 0) column = at.column - 1;
        if (at.known && at.row > 0) row = at.row - 1;
    }
    std::string shown = std::string(prompt) + "? ";
    writeOut(shown);
    ReplyView view = replyViewAfterPrompt(terminalSize().columns, column, shown.size());
    LineEdit edit;
    // A prompt that ends at the right edge leaves the cursor there until moved on.
    writeOut(redrawReply(view, edit, edit));
    unsigned long repaints = screenRepaints();
    for (;;) {
        std::string key = readKeyOrRepaint(where);
        if (screenRepaints() != repaints) {
            // The screen was painted again from display memory, which holds no prompt.
            repaints = screenRepaints();
            if (row >= 0) {
                writeOut("\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) +
                         'H' + shown);
                view = replyViewAfterPrompt(terminalSize().columns, column, shown.size());
                writeOut(redrawReply(view, LineEdit{}, edit));
            }
        }
        if (key.empty()) continue;
        // From a file or a pipe a line ends at a carriage return or a line feed.
        bool lineFeed = !fromTerminal && key == "\n";
        LineEdit before = edit;
        switch (lineFeed ? EditResult::Enter : applyEditKey(edit, key)) {
        case EditResult::Changed: writeOut(redrawReply(view, before, edit)); break;
        case EditResult::Unchanged: break;
        case EditResult::Bell: beep(); break;
        case EditResult::Enter:
            writeOut(leaveReply(view, utf8Length(edit.text)));
            if (!fromTerminal && !lineFeed) dropLineFeedAfterReturn();
            return edit.text;
        case EditResult::Break:
            discardTypeAhead();
            writeOut(moveBehindReply(view, utf8Length(edit.text)) + "*Break*");
            breakStop();
        }
    }
}
} // namespace

std::string promptLine(std::string_view prompt, Where where) {
    for (;;) {
        Reply reply = parseReply(editLine(prompt, where));
        if (reply.accepted) return reply.text;
        writeOut("\r\nRedo from start\r\n");
    }
}

EditResult applyEditKey(LineEdit& edit, const std::string& key) {
    if (key == "\r") return EditResult::Enter;
    if (key == "\x03") return EditResult::Break;
    // The cursor stands between characters; a UTF-8 character is typed, moved over and
    // erased whole, and counts once against the limit.
    if (isPrintableCharacter(key)) {
        if (utf8Length(edit.text) >= kReplyLimit) return EditResult::Bell;
        edit.text.insert(edit.cursor, key);
        edit.cursor += key.size();
        return EditResult::Changed;
    }
    if (key == "\b") {
        if (edit.cursor == 0) return EditResult::Unchanged;
        std::size_t from = utf8Previous(edit.text, edit.cursor);
        edit.text.erase(from, edit.cursor - from);
        edit.cursor = from;
        return EditResult::Changed;
    }
    if (key.size() != 2 || key[0] != '\0') return EditResult::Unchanged; // other control keys
    switch (static_cast<unsigned char>(key[1])) {
    case scan::Left:
        return edit.cursor > 0 ? moved(edit, utf8Previous(edit.text, edit.cursor))
                               : EditResult::Unchanged;
    case scan::Right: return moved(edit, utf8Next(edit.text, edit.cursor));
    case scan::Home: return moved(edit, 0);
    case scan::End: return moved(edit, edit.text.size());
    case scan::Del:
        if (edit.cursor >= edit.text.size()) return EditResult::Unchanged;
        edit.text.erase(edit.cursor, utf8Next(edit.text, edit.cursor) - edit.cursor);
        return EditResult::Changed;
    default: return EditResult::Unchanged;
    }
}
