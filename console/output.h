// The screen's output: bytes to standard output, and bytes held back so that a cleared
// screen and what is painted on it reach the terminal in one write.
#pragma once
#include <string>
#include <string_view>

// All of the bytes to standard output, retrying on EINTR and short writes; bytes held
// back by holdOut go first, in the same write. Once a write has failed (a closed pipe:
// the screen is gone), later bytes are dropped.
void writeOut(std::string_view bytes);
// The same for a text that is no longer needed: when it has room, the held bytes are put
// in front of it there, so a screen and the clear it is painted on take one buffer.
void writeOutTaking(std::string&& bytes);

// Keeps bytes back for the next writeOut. flushOut writes them now; it runs before every
// key wait, before a child is started and at the stop.
void holdOut(std::string_view bytes);
void flushOut();

// A clear of the whole screen made in `rendition`, held back as holdOut does. When
// nothing but colour changes follows it before the stop, it is the last clear of the
// run and is made in the terminal's default rendition instead.
void holdClear(std::string_view rendition);
// A colour change, held back; it keeps a held clear the last one.
void holdRendition(std::string_view rendition);

// The stop's last bytes held back: a held last clear made in the default rendition, then
// `leaving`.
void holdLastOutput(std::string_view leaving);
