// failure_sites: the failure addresses kestra can print, read from its sources. Every
// operation that may end the run takes the place of its call as the step that failed, and
// the failure report names that place by codeLocation; this finds those calls and writes
// one scdoc entry each: the address, the call and where it stands.
//
//   failure_sites ROOT FILE...   (FILE relative to ROOT)
#include "console/failure.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The operations whose failures are reported at their caller's place.
const char* const kOperations[] = {"readSettingsFields", "showScreen", "loadScreenImage",
                                   "runCommand",         "changeDir",  "runTransferCommand",
                                   "failureStop"};

bool identifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}

// The call at `at`, when it is one that takes its place from this line: not a declaration
// or definition (a type before the name), not a call handing on a place of its own.
bool placeTakingCall(const std::string& line, std::size_t at, std::size_t length) {
    if (at > 0 && identifierChar(line[at - 1])) return false;
    std::size_t open = line.find_first_not_of(' ', at + length);
    if (open == std::string::npos || line[open] != '(') return false;
    std::size_t before = at == 0 ? std::string::npos : line.find_last_not_of(' ', at - 1);
    if (before != std::string::npos &&
        (identifierChar(line[before]) ||
         std::string(">&*").find(line[before]) != std::string::npos)) {
        std::size_t word = before;
        while (word > 0 && identifierChar(line[word - 1]))
            --word;
        std::string previous = line.substr(word, before - word + 1);
        if (previous != "return" && previous != "else") return false; // "void runCommand("
    }
    std::size_t close = open;
    for (int depth = 0; close < line.size(); ++close) {
        if (line[close] == '(') ++depth;
        if (line[close] == ')' && --depth == 0) break;
    }
    std::string arguments = line.substr(open, close - open);
    return arguments.find("where") == std::string::npos;
}

std::string trimmed(std::string text) {
    std::size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? "" : text.substr(first);
    while (!text.empty() && (text.back() == ' ' || text.back() == ';'))
        text.pop_back();
    return text;
}

// scdoc takes * and _ as emphasis and \ as an escape.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '*' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: failure_sites ROOT FILE...\n";
        return 2;
    }
    std::string root = argv[1];
    std::vector<std::string> files(argv + 2, argv + argc);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::ifstream in(root + "/" + file);
        if (!in) {
            std::cerr << "failure_sites: cannot read " << root << "/" << file << "\n";
            return 1;
        }
        std::string line;
        for (unsigned number = 1; std::getline(in, line); ++number) {
            if (line.find("//") != std::string::npos) line = line.substr(0, line.find("//"));
            for (const char* operation : kOperations) {
                std::string name = operation;
                std::size_t at = line.find(name + "(");
                if (at == std::string::npos) at = line.find(name + " (");
                if (at == std::string::npos || !placeTakingCall(line, at, name.size())) continue;
                std::cout << "*" << codeLocation(Where{file.c_str(), number}) << "*\n\t"
                          << escaped(trimmed(line)) << " (" << escaped(file) << ", line " << number
                          << ")\n\n";
                break;
            }
        }
    }
    return 0;
}
