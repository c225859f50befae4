#include "console/fields.h"

#include "console/failure.h"
#include "console/files.h"

namespace {

// Adds to `text` what the field reader sees of `bytes`: up to the first code 26,
// without code 0. False once the code 26 has come: nothing after it counts.
bool addReadable(std::string& text, std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\x1a') return false;
        if (c != '\0') text.push_back(c);
    }
    return true;
}

// The text and how far the reader has come.
struct Input {
    std::string_view text;
    std::size_t at = 0;
    bool closed = false; // the last field ended before the text did: more bytes can't change it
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
    std::string field(in.text.substr(in.at, close - in.at));
    in.closed = close < in.text.size();
    in.at = in.closed ? close + 1 : close;
    skipBlanks(in);
    if (nextIs(in, ','))
        ++in.at;
    else if (nextIs(in, '\r'))
        takeLineEnd(in);
    return field;
}

std::string unquotedField(Input& in) {
    std::string field;
    in.closed = false;
    while (!ended(in)) {
        char c = in.text[in.at];
        if (c == ',') {
            ++in.at;
            in.closed = true;
            break;
        }
        if (c == '\r') {
            takeLineEnd(in);
            in.closed = true;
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

// With `closed`, whether the last field read had ended before the text did.
static FieldsRead parseReadableFields(std::string_view text, std::size_t count,
                                      bool* closed = nullptr) {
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
    if (closed != nullptr) *closed = in.closed;
    return result;
}

FieldsRead parseFields(std::string_view bytes, std::size_t count) {
    std::string text;
    addReadable(text, bytes);
    return parseReadableFields(text, count);
}

// The file's readable text is the only copy made of it, and only up to the end of the last
// field asked for: the fields are looked for each time the text has doubled, so the whole
// costs twice one reading at most. The holes of a sparse file, bytes of code 0 all, are
// not even read.
std::vector<std::string> readSettingsFields(std::string_view fileName, std::size_t count,
                                            Where where) {
    std::string text;
    std::size_t nextLook = 4096;
    readFilePieces(
        fileName, true,
        [&](std::string_view piece) {
            if (!addReadable(text, piece)) return false;
            if (text.size() < nextLook) return true;
            nextLook = text.size() * 2;
            bool closed = false;
            FieldsRead read = parseReadableFields(text, count, &closed);
            return read.pastEnd || !closed;
        },
        where);
    FieldsRead read = parseReadableFields(text, count);
    if (read.pastEnd) failureStop(Failure::InputPastEndOfFile, where);
    return std::move(read.fields);
}
