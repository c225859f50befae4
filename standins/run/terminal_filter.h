#pragma once
// What the protocol programs write to the terminal passes through here: a peer chooses
// the file names that lrzsz and Kermit show, and a name may carry terminal control
// sequences. Printable text (UTF-8 included), CR, LF, BS and tab pass, and so do the
// cursor movements a progress line uses (CSI n A, B, C, D, G and K); every other control
// byte and sequence is dropped.
#include <string>
#include <string_view>
#include <sys/types.h>

struct OutputFilter {
    int state = 0;
    std::string held; // a sequence or UTF-8 character not yet complete
    int needed = 0;   // continuation bytes still wanted
};

// Pure: the part of chunk that may reach the terminal; a sequence cut between two chunks
// is finished with the next one.
std::string filterTerminalOutput(OutputFilter& filter, std::string_view chunk);

// Standard error (and standard output, with both) of the next child, led through a
// filtering process onto the terminal.
struct FilteredOutput {
    pid_t filter = -1;
    int saved[2] = {-1, -1};
    int pace = -1; // open while the program runs: the filter reads at intervals
};

// Points descriptor 2 (and 1 when both) at a pipe read by a filtering process, saving the
// originals; on failure, or when they are /dev/null, nothing changes.
FilteredOutput filterOutput(bool both);
// Puts the saved descriptors back; the child started in between keeps the pipe.
void restoreOutput(FilteredOutput& output);
// Once the child has ended: tells the filter to read the rest straight on, and whether it
// has written everything and ended (it is a child of the caller, so its end is a SIGCHLD).
bool filteredOutputDone(FilteredOutput& output);
// Ends a filter that is still there (a process the program left behind holds the pipe).
void stopFilter(FilteredOutput& output);
