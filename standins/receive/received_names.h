#pragma once
// What a received file may be when it is put in place: a plain file, whatever mode the
// sender asked for, under a name that can be shown on a terminal.
#include <string>
#include <sys/types.h>

// The mode a new file gets here: 0666 less the umask.
mode_t plainFileMode();

// Pure: name with each control byte (0x00-0x1F and 0x7F) turned into "_". Other bytes,
// UTF-8 included, are kept.
std::string printableName(const std::string& name);

// Gives the file name in dir, when it is a regular file, the plain mode (no execute,
// set-id or sticky bits) and a printable name, saying so when the name changes.
void makeReceivedFilePlain(const std::string& dir, const std::string& name);
