#include "console/output.h"

#include "console/signals.h"
#include "posix/io.h"

#include <unistd.h>

namespace {
constexpr char kLastClear[] = "\x1b[0m\x1b[2J\x1b[H";

std::string held;                            // holdOut's bytes, not yet written
std::size_t heldClearAt = std::string::npos; // where a held last-so-far clear begins
bool screenGone = false;                     // a write failed: nobody reads the output any more

// Every write of the screen comes here, and a flush with nothing to write too: this is where
// the start's held-back signal handlers are set, after the first screen when there is one,
// and in any case before the first wait, since a flush comes before every wait.
// Once a write fails (EPIPE and the like), the screen is gone: nothing sensible is left to
// do with these bytes or any later ones.
void writeScreen(std::string_view bytes) {
    if (!bytes.empty() && !screenGone && !writeAll(STDOUT_FILENO, bytes)) screenGone = true;
    finishSignalHandlers();
}
} // namespace

void writeOut(std::string_view bytes) {
    if (held.empty()) return writeScreen(bytes);
    held += bytes;
    flushOut();
}

void writeOutTaking(std::string&& bytes) {
    if (held.empty() || bytes.capacity() < held.size() + bytes.size()) return writeOut(bytes);
    bytes.insert(0, held);
    held.clear();
    heldClearAt = std::string::npos;
    writeScreen(bytes);
}

void holdOut(std::string_view bytes) {
    held += bytes;
    heldClearAt = std::string::npos;
}

void holdClear(std::string_view rendition) {
    heldClearAt = held.size();
    held += rendition;
    held += "\x1b[2J\x1b[H";
}

void holdRendition(std::string_view rendition) {
    held += rendition;
}

void holdLastOutput(std::string_view leaving) {
    if (heldClearAt != std::string::npos) {
        // Nothing was painted on the last clear: it is made in the terminal's own colours.
        held.resize(heldClearAt);
        held += kLastClear;
    }
    holdOut(leaving);
}

void flushOut() {
    heldClearAt = std::string::npos;
    std::string bytes;
    bytes.swap(held);
    writeScreen(bytes);
}
