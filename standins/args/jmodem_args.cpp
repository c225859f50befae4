/*
 * Reads a jmodem command line whose first word packs a direction letter, a port number and,
 * optionally, the start of the file name. The parse stops at the first thing wrong and returns a
 * request with only its error set.
 */
#include "standins/args/jmodem_args.h"

#include "standins/args/port_number.h"

const char* const kJmodemUsage =
    "usage: jmodem sNNAME | rNNAME\n"
    "  sNNAME   send the file NAME with JModem over port N\n"
    "  rNNAME   receive a file with JModem as NAME (a name taken is kept as NAME.0)\n"
    "Port N is the device in KESTRA_COMN, else /dev/ttyS(N-1). The letter may be of either\n"
    "case, and the name may also follow as a word of its own (jmodem s1 NAME).\n";

JmodemRequest parseJmodemLine(const std::vector<std::string>& words) {
    if (words.empty()) return usageRequest<JmodemRequest>();
    const std::string& word = words[0];
    // An empty first word becomes '\0' and so fails the letter test below.
    char letter = word.empty() ? '\0' : word[0];
    if (letter != 's' && letter != 'S' && letter != 'r' && letter != 'R')
        return failedRequest<JmodemRequest>("\"" + word +
                                            "\" starts with neither s (send) nor r (receive)");
    std::size_t count = 0;
    JmodemRequest request;
    // The digits are taken greedily: "s12A.TXT" gives port 12 and "A.TXT". A name that itself
    // starts with a digit has to be a word of its own, as in "s1 2.TXT".
    request.port = leadingPortNumber(word.substr(1), count);
    if (request.port == 0) {
        if (count == 0)
            return failedRequest<JmodemRequest>("no port number after \"" + word.substr(0, 1) +
                                                "\"");
        return failedRequest<JmodemRequest>("\"" + word.substr(1, count) +
                                            "\" is not a port number");
    }
    request.send = letter == 's' || letter == 'S';
    // count leaves out the letter, hence the 1.
    request.name = word.substr(1 + count);
    // Words are joined with one blank: "s1MY" and "FILE" give "MY FILE".
    for (std::size_t i = 1; i < words.size(); ++i)
        request.name += (request.name.empty() ? "" : " ") + words[i];
    if (request.name.empty())
        return failedRequest<JmodemRequest>(
            std::string("no file name after the port (") +
            (request.send ? "the file to send" : "the name to receive as") + ")");
    return request;
}
