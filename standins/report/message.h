#pragma once
// The stand-ins' own messages: one line each on standard error, after the program's name.
#include <string>

void setMessageProgram(const char* name);
const char* messageProgram();
void say(const std::string& text);
// The text of the last line said, "" before any.
const std::string& lastSaid();
// While the terminal is the line itself, lines are kept back; false writes them.
void holdMessages(bool hold);
// Text of the usage or help, written as it is.
void sayBlock(const char* text);
