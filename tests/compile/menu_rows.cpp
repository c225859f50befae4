// A menu table as the menus write theirs, with one row chosen by the macro the test
// defines. SOUND must compile; every other row breaks one of the table's rules and
// must not.
#include "menus/transfer.h"

// clang-format off
#if defined(SOUND)
#define ROW {"Bb", "Receive", "receive /{port} {receiveDir}", {}, Ending::Finish, {StagedKind::Receive, "receive /{port} r", "RECEIVE.COM"}}
#elif defined(UNKNOWN_VALUE)
#define ROW {"Bb", "Receive", "receive /{port} {receiveDirectory}", {}, Ending::Finish, {}}
#elif defined(UNCLOSED_BRACE)
#define ROW {"Bb", "Receive", "receive /{port} {receiveDir", {}, Ending::Finish, {}}
#elif defined(STRAY_CLOSING_BRACE)
#define ROW {"Bb", "Receive", "receive /port} {receiveDir}", {}, Ending::Finish, {}}
#elif defined(TOO_MANY_PIECES)
#define ROW {"Bb", "Receive", "r{port}/{port}/{port}/{port}/{receiveDir}", {}, Ending::Finish, {}}
#elif defined(TOO_MUCH_FIXED_TEXT)
#define ROW {"Bb", "Receive", "receive --port {port} --into-the-directory-named {receiveDir}", {}, Ending::Finish, {}}
#elif defined(LONG_NAME)
#define ROW {"Bb", "Receive into the named directory", "receive /{port} {receiveDir}", {}, Ending::Finish, {}}
#elif defined(LONG_COPY_NAME)
#define ROW {"Bb", "Receive", "receive /{port} {receiveDir}", {}, Ending::Finish, {StagedKind::Receive, "receive /{port} r", "RECEIVER.COM1"}}
#elif defined(KEY_IN_TWO_ROWS)
#define ROW {"Ba", "Receive", "receive /{port} {receiveDir}", {}, Ending::Finish, {}}
#elif defined(QUESTION_WITHOUT_ANSWER)
#define ROW {"Bb", "Receive", "receive /{port} {receiveDir}", "Filename", Ending::Finish, {}}
#elif defined(ANSWER_WITHOUT_QUESTION)
#define ROW {"Bb", "Receive", "receive /{port} {answer}", {}, Ending::Finish, {}}
#elif defined(STAGED_QUIT)
#define ROW {"Bb", "Quit", {}, {}, Ending::Finish, {StagedKind::Send, "send /{port} {fileList}"}}
#endif

constexpr Transfer kRows[] = {
    {"Aa",   "Send", "send /{port} {answer}", "Filename", Ending::Finish, {}},
    ROW,
    {"\x1b", "Quit", {},                      {},         Ending::Finish, {}},
};
// clang-format on
static_assert(rowsAreSound(kRows));
