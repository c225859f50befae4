/*
 * Checks the editing of a prompt's reply line twice: as pure state, and as it appears on a screen.
 * The first kind sends keys to applyEditKey and compares result, text and cursor after each one.
 * The second passes the control bytes for each change to a small model terminal, then compares its
 * rows and cursor with a layout computed independently from prompt and text. A Session ties the
 * two together, so its edit and its terminal must advance in step, which press takes care of. Text
 * positions are byte offsets throughout, while screen positions count cells.
 */
#include "console/key_decoder.h"
#include "console/prompt.h"
#include "console/prompt_view.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
const std::string kLeft = extendedKey(scan::Left), kRight = extendedKey(scan::Right);
const std::string kHome = extendedKey(scan::Home), kEnd = extendedKey(scan::End);
const std::string kDel = extendedKey(scan::Del);

// One key and the whole state expected after it. The cursor is a byte offset into the text, so it
// stands at 2 after a single two-byte character.
struct Step {
    std::string key;
    EditResult result;
    const char* text;
    std::size_t cursor;
};

// The edit is carried from step to step, so each row of a table starts where the row before it
// ended. The checks don't stop at a failure, and one wrong step can make later ones fail too.
void run(const std::vector<Step>& steps, LineEdit edit = {}) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(applyEditKey(edit, s.key), s.result) << "step " << i;
        EXPECT_EQ(edit.text, s.text) << "step " << i;
        EXPECT_EQ(edit.cursor, s.cursor) << "step " << i;
    }
}
} // namespace

TEST(ApplyEditKey, TypingAndCursorMovement) {
    using R = EditResult;
    // Moving the cursor counts as Changed although the text stays the same, because the screen has
    // to follow. A key with nowhere to go or nothing to erase, such as Home at 0 or Del at the
    // end, gives Unchanged.
    run({
        {"a", R::Changed, "a", 1},
        {"c", R::Changed, "ac", 2},
        {kLeft, R::Changed, "ac", 1},
        {"b", R::Changed, "abc", 2},
        {kHome, R::Changed, "abc", 0},
        {kHome, R::Unchanged, "abc", 0},
        {kLeft, R::Unchanged, "abc", 0},
        {"\b", R::Unchanged, "abc", 0},
        {kDel, R::Changed, "bc", 0},
        {kEnd, R::Changed, "bc", 2},
        {kRight, R::Unchanged, "bc", 2},
        {kDel, R::Unchanged, "bc", 2},
        {"\b", R::Changed, "b", 1},
        {" ", R::Changed, "b ", 2},
        {"\r", R::Enter, "b ", 2},
    });
}

TEST(ApplyEditKey, KeysThatAreNoEditingKeysChangeNothing) {
    using R = EditResult;
    // The cursor stands between two characters, so a wrong insertion, erasure or movement in
    // either direction would show.
    LineEdit edit{"xy", 1};
    // Besides control and function keys these are bytes that form no valid character: a lone lead
    // byte (C3), an overlong form (C0 A9), a surrogate (ED A0 80) and a stray continuation byte
    // (80). C2 85 is well formed but encodes a control character.
    for (std::string key :
         {std::string("\t"), std::string("\n"), std::string("\x1b"), std::string("\xc2\x85"),
          std::string("\xc3"), std::string("\xc0\xa9"), std::string("\xed\xa0\x80"),
          extendedKey(scan::F1), extendedKey(scan::Up), extendedKey(0), std::string("\x80")}) {
        EXPECT_EQ(applyEditKey(edit, key), R::Unchanged);
        EXPECT_EQ(edit.text, "xy");
        EXPECT_EQ(edit.cursor, 1u);
    }
    EXPECT_EQ(applyEditKey(edit, "\x03"), R::Break);
}

TEST(ApplyEditKey, TheReplyHoldsAtMost255Characters) {
    LineEdit edit;
    for (std::size_t i = 0; i < kReplyLimit; ++i)
        ASSERT_EQ(applyEditKey(edit, "x"), EditResult::Changed);
    // A copy of the full reply, to show that a refused key leaves both text and cursor alone.
    LineEdit full = edit;
    EXPECT_EQ(applyEditKey(edit, "y"), EditResult::Bell);
    edit.cursor = 10;
    full.cursor = 10;
    EXPECT_EQ(applyEditKey(edit, "y"), EditResult::Bell); // in the middle as well
    EXPECT_EQ(edit.text, full.text);
    EXPECT_EQ(edit.cursor, full.cursor);
    // Erasing one character makes room for exactly one more, so the limit depends on the present
    // length and not on how many keys were typed.
    EXPECT_EQ(applyEditKey(edit, "\b"), EditResult::Changed);
    EXPECT_EQ(applyEditKey(edit, "y"), EditResult::Changed);
    EXPECT_EQ(edit.text.size(), kReplyLimit);
}

namespace {
// A terminal that wraps as xterm does (writing a row's last cell leaves the
// cursor on it until the next character) and scrolls at its bottom row. Rows
// scrolled off the top are kept, so the whole reply can be read back.
struct Terminal {
    int width, height;
    std::vector<std::string> rows; // every row ever shown; the last `height` are on screen
    int row = 0, column = 0;       // cursor, `row` counted in `rows`
    // Set when a row's last cell has been written; the column then stays at width - 1. At width 10
    // the tenth character leaves the cursor on column 9, and the eleventh goes to column 0 of the
    // next row.
    bool pendingWrap = false;

    // Index of the first row on screen. With height 3 it is 0 at first and 1 after one scroll,
    // when four rows are kept.
    int top() const { return static_cast<int>(rows.size()) - height; }

    // On the last row this adds a blank one, which scrolls the screen. Older rows keep their
    // index, so a row number noted earlier stays valid.
    void lineFeed() {
        if (row + 1 == static_cast<int>(rows.size()))
            rows.push_back(std::string(static_cast<std::size_t>(width), ' '));
        ++row;
    }

    // Understands only the control bytes listed here and fails on others, so new output sequences
    // must be added before they can be tested. A failed ASSERT leaves this function only; the
    // calling test goes on.
    void feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            char c = bytes[i];
            if (c == '\r') {
                column = 0;
                pendingWrap = false;
            } else if (c == '\n') {
                lineFeed();
                pendingWrap = false;
            } else if (c == '\a') {
            } else if (c == '\x1b') {
                ASSERT_EQ(bytes[i + 1], '[');
                std::size_t j = i + 2;
                int n = 0;
                // A sequence cut off at the end of the string reads as a zero byte here, which
                // ends the loop and fails in the switch below.
                while (bytes[j] >= '0' && bytes[j] <= '9')
                    n = n * 10 + (bytes[j++] - '0');
                if (n == 0) n = 1;
                switch (bytes[j]) {
                // Upward movement stops at the top of the screen, as on a real terminal: rows that
                // have scrolled off can't be reached again.
                case 'A': row = std::max(top(), row - n); break;
                case 'B': row = std::min(static_cast<int>(rows.size()) - 1, row + n); break;
                case 'C': column = std::min(width - 1, column + n); break;
                case 'D': column = std::max(0, column - n); break;
                default: FAIL() << "unexpected sequence " << bytes[j];
                }
                pendingWrap = false;
                // Leaves the index on the final letter; the loop's own step moves past it.
                i = j;
            } else {
                ASSERT_TRUE(c >= ' ' || static_cast<unsigned char>(c) >= 0xC0)
                    << "control byte written";
                // A UTF-8 character takes one cell, shown here as its last byte.
                if (static_cast<unsigned char>(c) >= 0xC0)
                    while (i + 1 < bytes.size() &&
                           (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80)
                        c = bytes[++i];
                // The wrap happens only now that another character arrives, so filling the bottom
                // row doesn't scroll by itself.
                if (pendingWrap) {
                    column = 0;
                    lineFeed();
                    pendingWrap = false;
                }
                rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = c;
                if (column == width - 1)
                    pendingWrap = true;
                else
                    ++column;
            }
        }
    }
};

Terminal terminalAt(int width, int height, int startRow, int startColumn) {
    Terminal t{width, height, {}, startRow, startColumn, false};
    t.rows.assign(static_cast<std::size_t>(height),
                  std::string(static_cast<std::size_t>(width), ' '));
    return t;
}

// The rows the prompt and reply should occupy, from the prompt's first row.
// Each character as the terminal above keeps it: one cell, a UTF-8 one as its last byte.
std::string cellsOf(const std::string& text) {
    // A byte is kept when the one after it doesn't continue the character: C3 BC 2D becomes BC 2D.
    // The size of the result is therefore the number of cells.
    std::string cells;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
            cells += text[i];
    return cells;
}

// Puts blanks before the text up to the starting column and cuts the whole into padded rows. With
// width 10 and column 3, "Name? ab" gives "   Name? a" and a second row holding "b". Empty input
// still yields one row.
std::vector<std::string> layout(int width, int column, const std::string& shown) {
    std::string cells = std::string(static_cast<std::size_t>(column), ' ') + cellsOf(shown);
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < cells.size() || rows.empty(); at += width) {
        std::string row = cells.substr(at, static_cast<std::size_t>(width));
        rows.push_back(row + std::string(static_cast<std::size_t>(width) - row.size(), ' '));
    }
    return rows;
}

struct Session {
    Terminal terminal;
    int promptRow; // where the prompt began, counted in terminal.rows
    int column;
    std::string prompt;
    ReplyView view;
    LineEdit edit;
};

Session begin(int width, int height, int startRow, int column, const std::string& prompt) {
    Session s{terminalAt(width, height, startRow, column), startRow, column, prompt + "? ", {}, {}};
    s.terminal.feed(s.prompt);
    // The prompt's length is given in bytes, which equals its cells because the prompts used here
    // are plain ASCII.
    s.view = replyViewAfterPrompt(width, column, s.prompt.size());
    // Needed even for an empty reply: at width 5 and column 2 the prompt "Q? " ends on the last
    // cell, and the cursor must already be on the next row without a pending wrap.
    s.terminal.feed(redrawReply(s.view, s.edit, s.edit)); // as promptLine starts
    return s;
}

void press(Session& s, const std::string& key) {
    // The redraw compares the state before and after the key, so the old one is copied before
    // applyEditKey alters it.
    LineEdit before = s.edit;
    if (applyEditKey(s.edit, key) == EditResult::Changed)
        s.terminal.feed(redrawReply(s.view, before, s.edit));
}

// The screen holds prompt and reply, blanks behind, and the cursor stands on
// the cell of the edit cursor.
void expectShown(const Session& s, const std::string& context) {
    const Terminal& t = s.terminal;
    std::vector<std::string> want = layout(t.width, s.column, s.prompt + s.edit.text);
    for (std::size_t r = 0; r < want.size(); ++r) {
        std::size_t at = static_cast<std::size_t>(s.promptRow) + r;
        ASSERT_LT(at, t.rows.size()) << context;
        // Cells to the left of the prompt belong to whatever was there before, so the first row is
        // compared from the prompt's column on.
        if (r == 0) {
            EXPECT_EQ(t.rows[at].substr(s.column), want[r].substr(s.column)) << context;
        } else {
            EXPECT_EQ(t.rows[at], want[r]) << context;
        }
    }
    // Rows below the reply must be blank, which catches characters left over when it becomes
    // shorter.
    for (std::size_t at = s.promptRow + want.size(); at < t.rows.size(); ++at)
        EXPECT_EQ(t.rows[at], std::string(t.width, ' ')) << context << " row " << at;
    // Turns the byte cursor into a cell count. With width 10, column 3, "Name? " and cursor 1 the
    // offset is 10: one row down, column 0.
    std::size_t offset =
        s.column + s.prompt.size() + cellsOf(s.edit.text.substr(0, s.edit.cursor)).size();
    EXPECT_FALSE(t.pendingWrap) << context;
    EXPECT_EQ(t.row, s.promptRow + static_cast<int>(offset / t.width)) << context;
    EXPECT_EQ(t.column, static_cast<int>(offset % t.width)) << context;
}
} // namespace

TEST(ReplyView, TypingAcrossTheRightEdge) {
    // "Name? " is 6 cells: with 3 before it the row holds one more character.
    Session s = begin(10, 6, 0, 3, "Name");
    press(s, "a");
    expectShown(s, "a at the edge");
    for (char c : std::string("bcdefghijklm"))
        press(s, std::string(1, c));
    expectShown(s, "typed on");
    press(s, kHome);
    expectShown(s, "home");
    press(s, "X");
    expectShown(s, "inserted at the start");
    // The reply shrinks from 23 cells to 20, just two full rows, so the third row has to be
    // blanked.
    for (int i = 0; i < 3; ++i)
        press(s, kDel);
    expectShown(s, "deleted back across the edge");
}

TEST(ReplyView, ScrollsWhenTheReplyGrowsAtTheBottomRow) {
    // "File? " and 17 characters fill the three rows of the screen.
    Session s = begin(8, 3, 2, 0, "File");
    // The prompt starts on the bottom row and the reply scrolls the screen twice, which brings the
    // prompt to the top row. Home then needs the whole height of the screen.
    for (int i = 0; i < 17; ++i) {
        press(s, std::string(1, static_cast<char>('a' + i)));
        expectShown(s, "char " + std::to_string(i));
    }
    press(s, kHome);
    expectShown(s, "home after scrolling");
}

TEST(ReplyView, RandomEditsStayInStepWithTheScreen) {
    // A fixed seed gives the same key sequence on each run, so a reported step can be reproduced.
    std::mt19937 random(12345);
    const std::string keys[] = {"a",   "b",  "c",  "\b", kLeft,      kRight,
                                kHome, kEnd, kDel, "x",  "\xc3\xbc", "\xe2\x82\xac"};
    for (int width : {5, 7, 10, 80}) {
        for (int column : {0, 2, width - 1}) {
            // Even 255 characters at width 5 take no more than 53 rows, so 80 rows keep scrolling
            // out of this test.
            Session s = begin(width, 80, 0, column, "Q");
            for (int i = 0; i < 300; ++i) {
                const std::string& key = keys[random() % std::size(keys)];
                press(s, key);
                expectShown(s, "width " + std::to_string(width) + " column " +
                                   std::to_string(column) + " step " + std::to_string(i));
                if (HasFailure()) return;
            }
        }
    }
}

TEST(ReplyView, EnterGoesToTheStartOfTheNextLine) {
    struct Case {
        int width;
        std::string reply;
        bool homeFirst;
        int rowAfter; // rows below the prompt's row
    } cases[] = {
        {10, "abc", false, 1},       {10, "abcdefgh", false, 1}, // filled to the edge
        {10, "abcdefghi", false, 2}, {10, "abcdefgh", true, 1},
        {10, "", false, 1},          {8, "abcdef", true, 1},
    };
    for (const Case& c : cases) {
        // An empty name leaves the prompt "? ", two cells. Eight characters then fill a row of ten
        // and the cursor already waits on the next row, so Enter must not go down once more; a
        // ninth character makes it two rows.
        Session s = begin(c.width, 10, 0, 0, "");
        for (char ch : c.reply)
            press(s, std::string(1, ch));
        if (c.homeFirst) press(s, kHome);
        s.terminal.feed(leaveReply(s.view, s.edit.text.size()));
        EXPECT_EQ(s.terminal.row, c.rowAfter) << c.reply;
        EXPECT_EQ(s.terminal.column, 0) << c.reply;
        // Writing a character proves that the cursor really is in the first cell with no wrap
        // outstanding.
        s.terminal.feed("Z");
        EXPECT_EQ(s.terminal.rows[static_cast<std::size_t>(c.rowAfter)][0], 'Z') << c.reply;
    }
}

TEST(ReplyView, BreakIsWrittenBehindTheReply) {
    Session s = begin(10, 10, 0, 0, "N");
    for (char ch : std::string("abcdefghij"))
        press(s, std::string(1, ch));
    // Puts the cursor a row above the end of the reply, so getting behind it takes a move down as
    // well as across.
    press(s, kHome);
    s.terminal.feed(moveBehindReply(s.view, s.edit.text.size()) + "*Break*");
    // "N? " and ten characters fill 13 cells; "*Break*" follows at once.
    EXPECT_EQ(s.terminal.rows[1], "hij*Break*");
}

// A UTF-8 character is one character of the reply: typed, moved over and erased whole.
TEST(ApplyEditKey, Utf8CharactersAreEditedWhole) {
    using R = EditResult;
    // The cursor moves by whole characters but counts bytes: Left goes from 3 to 2 over "-" and
    // from 2 to 0 over the two-byte letter. Backspace from 5 to 2 removes all three bytes of the
    // euro sign.
    run({
        {"\xc3\xbc", R::Changed, "\xc3\xbc", 2},                          // ü
        {"-", R::Changed, "\xc3\xbc-", 3},                                //
        {"\xc3\xb1", R::Changed, "\xc3\xbc-\xc3\xb1", 5},                 // ñ
        {kLeft, R::Changed, "\xc3\xbc-\xc3\xb1", 3},                      //
        {kLeft, R::Changed, "\xc3\xbc-\xc3\xb1", 2},                      //
        {kLeft, R::Changed, "\xc3\xbc-\xc3\xb1", 0},                      //
        {kRight, R::Changed, "\xc3\xbc-\xc3\xb1", 2},                     //
        {"\xe2\x82\xac", R::Changed, "\xc3\xbc\xe2\x82\xac-\xc3\xb1", 5}, // €
        {"\b", R::Changed, "\xc3\xbc-\xc3\xb1", 2},                       //
        {kHome, R::Changed, "\xc3\xbc-\xc3\xb1", 0},                      //
        {kDel, R::Changed, "-\xc3\xb1", 0},                               //
        {kEnd, R::Changed, "-\xc3\xb1", 3},                               //
        {"\xf0\x9f\x93\x81", R::Changed, "-\xc3\xb1\xf0\x9f\x93\x81", 7},
    });
}

TEST(ApplyEditKey, TheLimitCountsCharactersNotBytes) {
    LineEdit edit;
    for (std::size_t i = 0; i < kReplyLimit; ++i)
        ASSERT_EQ(applyEditKey(edit, "\xc3\xa9"), EditResult::Changed) << i;
    // 255 two-byte characters make 510 bytes and are all accepted, yet one more is refused even if
    // it is a single byte.
    EXPECT_EQ(edit.text.size(), 2 * kReplyLimit);
    EXPECT_EQ(applyEditKey(edit, "e"), EditResult::Bell);
}
