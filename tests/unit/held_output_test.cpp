// The clear of the screen is held back to go out with the screen painted on it.
#include "console/display.h"
#include "console/keyboard.h"
#include "console/terminal.h"
#include "std_streams.h"

using HeldOutput = StdStreams;

namespace {
std::string clearSequence() {
    const Colours colours = currentColours();
    return sgrForColours(colours.foreground, colours.background) + "\x1b[2J\x1b[H";
}
} // namespace

TEST_F(HeldOutput, TheClearGoesFirstWithTheNextWrite) {
    EXPECT_EQ(output([] {
                  clearScreen();
                  writeOut("screen");
              }),
              clearSequence() + "screen");
}

TEST_F(HeldOutput, NothingHeldIsLeftUnseenWhileAKeyIsAwaited) {
    type("k");
    EXPECT_EQ(output([] {
                  clearScreen();
                  waitForKeyboard();
              }),
              clearSequence());
    EXPECT_EQ(pollKey(), "k");
}
