/*
 * Reads a superk command line in two stages. First the options are taken in whatever order they
 * come, until the word "f"; then the port, mode and "f" are checked for presence and the remaining
 * words become the names. Options are judged as they are met, so a bad port or speed is reported
 * before a missing one. An option given twice keeps its last value.
 */
#include "standins/args/superk_args.h"

#include "dos/names.h"
#include "standins/args/port_number.h"

const char* const kSuperkUsage =
    "usage: superk pN [sSPEED] m MODE f NAMES...\n"
    "  MODE starting with s: send the named files; with r: receive into the named\n"
    "  directory (or the current one), or as the named file. Kermit protocol, through\n"
    "  C-Kermit (Debian package ckermit); names are kept literally.\n"
    "Port N is the device in KESTRA_COMN, else /dev/ttyS(N-1).\n"
    "Existing files are never overwritten: a received file whose name is taken is kept\n"
    "as NAME.0, NAME.1 and so on. Wildcards (* and ?) in the names to send are expanded.\n";

namespace {

SuperkRequest failed(const std::string& error) {
    return failedRequest<SuperkRequest>(error);
}

int speedNumber(const std::string& digits) {
    // Six digits are enough for the highest speed in supportedSpeed and keep the value far below
    // the limit of an int.
    if (digits.empty() || digits.size() > 6) return 0;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

bool supportedSpeed(int speed) {
    for (int s : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        if (speed == s) return true;
    return false;
}

SuperkRequest parseSuperkLine(const std::vector<std::string>& words) {
    if (words.empty()) return usageRequest<SuperkRequest>();
    SuperkRequest request;
    std::string mode;
    std::size_t at = 0;
    bool names = false;
    // at is the next unread word. After "f" the loop ends, so a file called "p2" or "m" is taken
    // as a name and not as an option.
    while (at < words.size() && !names) {
        const std::string& word = words[at++];
        if (equalsIgnoringCase(word, "f")) {
            names = true;
        } else if (equalsIgnoringCase(word, "m")) {
            if (at == words.size()) return failed("\"m\" needs a mode");
            // The next word is the mode whatever it says: in "m f" the "f" is the mode and does
            // not start the names.
            mode = words[at++];
        } else if (word[0] == 'p' || word[0] == 'P') {
            request.port = parsePortNumber(word.substr(1));
            if (request.port == 0) {
                if (word.size() == 1) return failed("no port number after \"p\"");
                return failed("\"" + word + "\" does not name a port");
            }
        } else if (word[0] == 's' || word[0] == 'S') {
            request.speed = speedNumber(word.substr(1));
            // speedNumber gives 0 for malformed digits, which is not in the list either, so this
            // one test catches both cases.
            if (!supportedSpeed(request.speed))
                return failed("\"" + word + "\" is not a line speed this SuperK knows");
        } else {
            return failed("\"" + word + "\" is not a SuperK option (pN, sSPEED, m MODE, f)");
        }
    }
    if (request.port == 0) return failed("no port (pN) on the command line");
    if (mode.empty()) return failed("no mode (m MODE) on the command line");
    if (!names) return failed("no \"f\" before the file names");
    // Only the first letter of the mode decides. It is known to exist here because an empty mode
    // was turned away above.
    if (mode[0] == 's' || mode[0] == 'S') {
        request.send = true;
    } else if (mode[0] != 'r' && mode[0] != 'R') {
        return failed("mode \"" + mode + "\" neither sends (s...) nor receives (r...)");
    }
    request.names.assign(words.begin() + static_cast<long>(at), words.end());
    if (request.send && request.names.empty()) return failed("no files to send");
    if (!request.send && request.names.size() > 1)
        return failed("a receive takes one directory or file name, not \"" + request.names[1] +
                      "\"");
    return request;
}
