// The keyboard: one key text a call, in the order typed.
#pragma once
#include <string>

// Never blocks: the next key text, or "" when none is waiting.
std::string pollKey();

// Blocks until a key may be waiting (poll(2)), so an idle menu costs nothing.
void waitForKeyboard();

// Blocks until a key comes and returns it. End of input ends the run with
// "Input past end of file".
std::string readKey();

// Drops every key typed ahead.
void discardTypeAhead();
