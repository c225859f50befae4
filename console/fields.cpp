#include "console/fields.h"

#include "console/failure.h"
#include "console/files.h"

namespace {

// The text the field reader sees: up to the first code 26, without code 0.
std::string readableText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        if (c == '\x1a') break;
        if (c != '\0') text.push_back(c);
    }
    return text;
}

// The text and how far the reader has come.
struct Input {
    const std::string& text;
    std::size_t at = 0;
};

bool ended(const Input& in) {
    return in.at >= in.text.size();
}
bool nextIs(const Input& in, char c) {
    return !ended(in) && in.text[in.at] == c;
}

void skipBlanks(Input& in) {
    while (nextIs(in, ' '))
        ++in.at;
}

// A carriage return, with a line feed directly after it.
void takeLineEnd(Input& in) {
    ++in.at;
    if (nextIs(in, '\n')) ++in.at;
}

std::string quotedField(Input& in) {
    ++in.at;
    std::size_t close = in.text.find('"', in.at);
    if (close == std::string::npos) close = in.text.size();
    std::string field = in.text.substr(in.at, close - in.at);
    in.at = close < in.text.size() ? close + 1 : close;
    skipBlanks(in);
    if (nextIs(in, ','))
        ++in.at;
    else if (nextIs(in, '\r'))
        takeLineEnd(in);
    return field;
}

std::string unquotedField(Input& in) {
    std::string field;
    while (!ended(in)) {
        char c = in.text[in.at];
        if (c == ',') {
            ++in.at;
            break;
        }
        if (c == '\r') {
            takeLineEnd(in);
            break;
        }
        ++in.at;
        if (c == '\n') {
            // A bare line feed does not end the field; a carriage return behind it goes with it.
            if (nextIs(in, '\r')) ++in.at;
            continue;
        }
        field.push_back(c);
    }
    std::size_t begin = field.find_first_not_of(" \t\n");
    if (begin == std::string::npos) return {};
    std::size_t end = field.find_last_not_of(' ');
    return field.substr(begin, end + 1 - begin);
}

} // namespace

FieldsRead parseFields(std::string_view bytes, std::size_t count) {
    const std::string text = readableText(bytes);
    Input in{text};
    FieldsRead result{{}, false};
    while (result.fields.size() < count) {
        skipBlanks(in);
        if (ended(in)) {
            result.pastEnd = true;
            break;
        }
        result.fields.push_back(nextIs(in, '"') ? quotedField(in) : unquotedField(in));
    }
    return result;
}

std::vector<std::string> readSettingsFields(std::string_view fileName, std::size_t count,
                                            Where where) {
    FieldsRead read = parseFields(readWholeFile(fileName, where), count);
    if (read.pastEnd) failureStop(Failure::InputPastEndOfFile, where);
    return std::move(read.fields);
}
