// failure_sites: the failure addresses kestra can print, read from its sources. Every
// operation that may end the run takes the place of its call as the step that failed, and
// the failure report names that place by codeLocation; this finds those calls and writes
// one scdoc entry each: the address, the call and where it stands.
//
//   failure_sites ROOT FILE...   (FILE relative to ROOT)
#include "console/failure.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An operation takes the place of its call as the step that failed: it is declared with a
// parameter `Where where = Where::here()`. Each is found where it is declared, so one that
// is added later is listed without a change here.
constexpr std::string_view kPlaceParameter = "Where where = Where::here()";

bool identifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}

// The text with every comment blanked out, line breaks kept, so offsets keep their lines.
std::string withoutComments(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '"') { // a string: its slashes are no comment
            for (++i; i < out.size() && out[i] != '"' && out[i] != '\n'; ++i)
                if (out[i] == '\\') ++i;
        } else if (out[i] == '/' && out[i + 1] == '/') {
            for (; i < out.size() && out[i] != '\n'; ++i)
                out[i] = ' ';
        }
    }
    return out;
}

// The names of the functions declared in `text` with the place parameter.
void addOperations(const std::string& text, std::set<std::string>& operations) {
    for (std::size_t at = text.find(kPlaceParameter); at != std::string::npos;
         at = text.find(kPlaceParameter, at + 1)) {
        std::size_t open = at;
        for (int depth = 0; open > 0; --open) {
            if (text[open - 1] == ')') ++depth;
            if (text[open - 1] == '(' && depth-- == 0) break;
        }
        if (open == 0) continue;
        std::size_t end = open - 1;
        while (end > 0 && text[end - 1] == ' ')
            --end;
        std::size_t begin = end;
        while (begin > 0 && identifierChar(text[begin - 1]))
            --begin;
        if (begin < end) operations.insert(text.substr(begin, end - begin));
    }
}

// The call whose name stands at [at, at + length), when it takes its place from where it
// stands: not a declaration or definition (a type before the name), not a call handing on a
// place of its own (its arguments name `where`).
bool placeTakingCall(const std::string& text, std::size_t at, std::size_t length) {
    if (at > 0 && identifierChar(text[at - 1])) return false;
    std::size_t open = text.find_first_not_of(' ', at + length);
    if (open != std::string::npos && text[open] == '<') { // chooseRow<Row>(...)
        for (int depth = 0; open < text.size(); ++open) {
            if (text[open] == '<') ++depth;
            if (text[open] == '>' && --depth == 0) break;
        }
        open = text.find_first_not_of(' ', open + 1);
    }
    if (open == std::string::npos || text[open] != '(') return false;
    std::size_t before = at == 0 ? std::string::npos : text.find_last_not_of(" \n", at - 1);
    if (before != std::string::npos &&
        (identifierChar(text[before]) ||
         std::string(">&*").find(text[before]) != std::string::npos)) {
        std::size_t word = before;
        while (word > 0 && identifierChar(text[word - 1]))
            --word;
        std::string previous = text.substr(word, before - word + 1);
        if (previous != "return" && previous != "else") return false; // "void runCommand("
    }
    std::size_t close = open;
    for (int depth = 0; close < text.size(); ++close) {
        if (text[close] == '(') ++depth;
        if (text[close] == ')' && --depth == 0) break;
    }
    const std::string arguments = text.substr(open, close - open);
    for (std::size_t w = arguments.find("where"); w != std::string::npos;
         w = arguments.find("where", w + 1))
        if ((w == 0 || !identifierChar(arguments[w - 1])) &&
            (w + 5 >= arguments.size() || !identifierChar(arguments[w + 5])))
            return false;
    return true;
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

// A line that starts like a table of scdoc's ("[", "|" or ":") starts with an escape instead.
std::string tableSafe(std::string line) {
    if (!line.empty() && std::string_view("[|:").find(line[0]) != std::string_view::npos)
        line.insert(0, "\\");
    return line;
}

bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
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
    std::map<std::string, std::string> texts;
    std::set<std::string> operations;
    for (const std::string& file : files) {
        std::string text;
        if (!readText(root + "/" + file, text)) {
            std::cerr << "failure_sites: cannot read " << root << "/" << file << "\n";
            return 1;
        }
        texts[file] = withoutComments(text);
        addOperations(texts[file], operations);
    }
    // The headers of the sources' folders declare the operations, those without a source
    // of their own (a header of inline functions) included.
    std::set<std::filesystem::path> folders;
    for (const std::string& file : files)
        folders.insert(std::filesystem::path(root + "/" + file).parent_path());
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::string header;
            if (entry.path().extension() == ".h" && readText(entry.path().string(), header))
                addOperations(withoutComments(header), operations);
        }
    }
    for (const std::string& file : files) {
        const std::string& text = texts[file];
        std::vector<std::pair<std::size_t, std::string>> calls; // offset, operation
        for (const std::string& name : operations)
            for (std::size_t at = text.find(name); at != std::string::npos;
                 at = text.find(name, at + 1))
                if (placeTakingCall(text, at, name.size())) calls.emplace_back(at, name);
        std::sort(calls.begin(), calls.end());
        for (const auto& [at, name] : calls) {
            const unsigned number =
                1 + static_cast<unsigned>(std::count(text.begin(), text.begin() + at, '\n'));
            const std::size_t lineStart = text.rfind('\n', at) + 1; // npos + 1 is 0
            const std::string line = text.substr(lineStart, text.find('\n', at) - lineStart);
            std::cout << "*" << codeLocation(Where{file.c_str(), number}) << "*\n\t"
                      << tableSafe(escaped(trimmed(line))) << " (" << escaped(file) << ", line "
                      << number << ")\n\n";
        }
    }
    return 0;
}
