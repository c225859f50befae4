/*
 * Finds just the port in the command lines of three programs and passes over the rest. Lynx has
 * its port in a fixed place, the second word, while BiModem and CModem are searched for the first
 * word with the right head. portOption then cuts off the head and has the digits checked.
 */
#include "standins/args/unavailable_args.h"

#include "dos/names.h"
#include "standins/args/port_number.h"

namespace {

Request failed(const std::string& error) {
    return failedRequest<Request>(error);
}

Request usage() {
    return usageRequest<Request>();
}

// The port in an option made of a fixed head and the port number ("/l2", "/port=2").
Request portOption(const std::string& word, const char* head) {
    // Cuts by length alone, so the caller must have matched the head already; "/L2" with head "/l"
    // leaves "2".
    std::string digits = word.substr(std::string(head).size());
    Request request;
    request.port = parsePortNumber(digits);
    if (request.port == 0) {
        if (digits.empty()) return failed(std::string("no port number after \"") + head + "\"");
        return failed("\"" + word + "\" does not name a port");
    }
    return request;
}

bool startsWith(const std::string& word, const char* head) {
    std::string h(head);
    // The size test keeps a word shorter than the head from matching.
    return word.size() >= h.size() && equalsIgnoringCase(word.substr(0, h.size()), head);
}

} // namespace

Request parseLynxLine(const std::vector<std::string>& words) {
    if (words.empty()) return usage();
    if (!equalsIgnoringCase(words[0], "r") && !equalsIgnoringCase(words[0], "s"))
        return failed("\"" + words[0] + "\" is neither r (receive) nor s (send)");
    if (words.size() < 2 || words[1].empty() || words[1][0] != '/')
        return failed("no port (/N) after \"" + words[0] + "\"");
    return portOption(words[1], "/");
}

// For "/b9600 /l2" the first word is passed over and the second gives port 2. The first "/l" word
// decides: if its number is bad, that is the answer, even if a good one follows.
Request parseBimodemLine(const std::vector<std::string>& words) {
    if (words.empty()) return usage();
    for (const std::string& word : words)
        if (startsWith(word, "/l")) return portOption(word, "/l");
    return failed("no port (/lN) on the command line");
}

Request parseCmodemLine(const std::vector<std::string>& words) {
    if (words.empty()) return usage();
    for (const std::string& word : words)
        if (startsWith(word, "/port=")) return portOption(word, "/port=");
    return failed("no port (/port=N) on the command line");
}
