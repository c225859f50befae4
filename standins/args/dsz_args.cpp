/*
 * Turns the words of a DSZ command line into a request, without opening a port or touching a file.
 * parseDszLine reads from left to right, with `at` as the index of the next unread word: an
 * optional port, the command, its option, then files or a directory. Errors come back as requests
 * made by failed, so the caller has to look at the result before acting on it.
 */
#include "standins/args/dsz_args.h"

#include "dos/names.h"
#include "standins/args/port_number.h"

const char* const kDszUsage =
    "usage: dsz [port N] COMMAND\n"
    "  sz FILES...    send with ZMODEM (lrzsz sz -b)\n"
    "  sb FILES...    send with YMODEM, 1K blocks (lrzsz sb -k)\n"
    "  rz [DIR]       receive with ZMODEM into DIR or the current directory\n"
    "  rz -r [DIR]    resume an interrupted ZMODEM receive in DIR\n"
    "  rb [DIR]       receive with YMODEM (lrzsz rb -b)\n"
    "  rb -g [DIR]    receive with YMODEM-G: streamed, no acknowledgements; any error\n"
    "                 cancels the whole transfer\n"
    "Port N is the device in KESTRA_COMN, else /dev/ttyS(N-1); port 1 when none is named.\n"
    "Existing files are never overwritten: a received file whose name is taken is kept\n"
    "as NAME.0, NAME.1 and so on. Wildcards (* and ?) in the names to send are expanded.\n";

namespace {

DszRequest failed(const std::string& error) {
    return failedRequest<DszRequest>(error);
}

// A receive takes at most one directory after its options.
DszRequest receive(DszAction action, const std::vector<std::string>& words, std::size_t at,
                   int port) {
    // `at` is the first word after the options, so one word may remain. "rz DIR -r" is refused at
    // "-r", because the option counts only right after the command.
    if (words.size() > at + 1)
        return failed("a receive takes one directory, not \"" + words[at + 1] + "\"");
    // With no directory word the request keeps its default directory.
    DszRequest request;
    request.port = port;
    request.action = action;
    if (words.size() == at + 1) request.directory = words[at];
    return request;
}

} // namespace

// "port 2 rz -r DIR" is read so: the port takes two words and `at` becomes 2, "rz" moves it to 3,
// "-r" to 4, and receive finds DIR as the last word.
DszRequest parseDszLine(const std::vector<std::string>& words) {
    if (words.empty()) return usageRequest<DszRequest>();
    DszRequest request;
    std::size_t at = 0;
    int port = 1;
    if (equalsIgnoringCase(words[0], "port")) {
        if (words.size() < 2) return failed("\"port\" needs a port number");
        port = parsePortNumber(words[1]);
        // parsePortNumber gives 0 for a word that is no port number, so 0 can't be used as a port.
        if (port == 0) return failed("\"" + words[1] + "\" is not a port number");
        at = 2;
    }
    // Must come before words[at++], which would read past the end for "port 2" alone.
    if (at == words.size()) return failed("no command after the port (sz, sb, rz, rb)");
    const std::string& command = words[at++];
    if (equalsIgnoringCase(command, "sz") || equalsIgnoringCase(command, "sb")) {
        if (at == words.size()) return failed("no files to send");
        request.port = port;
        request.action =
            equalsIgnoringCase(command, "sz") ? DszAction::SendZmodem : DszAction::SendYmodem;
        // The names are kept as typed, wildcards included, and a word such as "-r" counts as a
        // name here.
        request.files.assign(words.begin() + static_cast<long>(at), words.end());
        return request;
    }
    if (equalsIgnoringCase(command, "rz")) {
        // The size test comes first, so a bare "rz" doesn't read past the last word.
        bool resume = at < words.size() && equalsIgnoringCase(words[at], "-r");
        if (resume) ++at;
        return receive(resume ? DszAction::ResumeZmodem : DszAction::ReceiveZmodem, words, at,
                       port);
    }
    if (equalsIgnoringCase(command, "rb")) {
        bool streaming = at < words.size() && equalsIgnoringCase(words[at], "-g");
        if (streaming) ++at;
        return receive(streaming ? DszAction::ReceiveYmodemG : DszAction::ReceiveYmodem, words, at,
                       port);
    }
    return failed("\"" + command + "\" is not a command of this DSZ (sz, sb, rz, rz -r, rb -g)");
}
