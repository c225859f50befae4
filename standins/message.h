#pragma once
// The stand-ins' own messages: one line each on standard error, after the program's name.
#include <string>

void setMessageProgram(const char* name);
void say(const std::string& text);
// Text of the usage or help, written as it is.
void sayBlock(const char* text);
