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

// Gives every regular file in dir the plain mode (no execute, set-id or sticky bits) and a
// printable name, saying which names were changed. Entries that are not regular files are
// left as they are.
void makeReceivedFilesPlain(const std::string& dir);
