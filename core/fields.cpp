#include "core/fields.h"

#include "console/failure.h"
#include "console/files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The reader takes the file's bytes a piece at a time and keeps only the fields, each to
// kFieldLimit bytes: however long a field or the file, it holds no more than that.
enum class At {
    Between,             // before a field: blanks are skipped
    Unquoted,            // in a field that runs to a comma or a carriage return
    Quoted,              // inside the double quotes of a field
    AfterQuote,          // behind a closing quote: blanks, then one comma or line end
    AfterCarriageReturn, // a line end: a line feed directly behind goes with it
};

struct Reader {
    std::size_t count = 0;             // the fields asked for
    std::vector<std::string> fields{}; // those read so far
    At at = At::Between;
    std::string field{};
    bool taken = false;     // an unquoted field has a character past its leading blanks and tabs
    std::size_t blanks = 0; // blanks behind the last character taken, kept only if more follows
    bool afterLineFeed = false; // a carriage return directly behind a line feed is dropped
    bool ended = false;         // code 26 has come: the file ends there
};

bool done(const Reader& r) {
    return r.ended || r.fields.size() >= r.count;
}

bool full(const Reader& r) {
    return r.field.size() >= kFieldLimit;
}

void keep(Reader& r, const char* from, const char* to) {
    r.field.append(from, std::min<std::size_t>(to - from, kFieldLimit - r.field.size()));
}

void keep(Reader& r, char c) {
    if (!full(r)) r.field.push_back(c);
}

// Blanks inside an unquoted field: something other than a blank came behind them.
void keepBlanks(Reader& r) {
    r.field.append(std::min(r.blanks, kFieldLimit - r.field.size()), ' ');
    r.blanks = 0;
}

void endField(Reader& r) {
    r.fields.push_back(std::move(r.field));
    r.field.clear();
    r.taken = false;
    r.blanks = 0;
    r.afterLineFeed = false;
}

void takeUnquoted(Reader& r, char c) {
    if (r.afterLineFeed) {
        r.afterLineFeed = false;
        if (c == '\r') return;
    }
    switch (c) {
    case ',':
        endField(r);
        r.at = At::Between;
        return;
    case '\r':
        endField(r);
        r.at = At::AfterCarriageReturn;
        return;
    case '\n': r.afterLineFeed = true; return;
    case ' ':
        if (r.taken) ++r.blanks;
        return;
    case '\t':
        if (!r.taken) return;
        break;
    default: break;
    }
    r.taken = true;
    keepBlanks(r);
    keep(r, c);
}

void startField(Reader& r, char c) {
    if (c == ' ') return;
    if (c == '"') {
        r.at = At::Quoted;
        return;
    }
    r.at = At::Unquoted;
    takeUnquoted(r, c);
}

void take(Reader& r, char c) {
    switch (r.at) {
    case At::Between: startField(r, c); return;
    case At::Unquoted: takeUnquoted(r, c); return;
    case At::Quoted:
        if (c != '"') {
            keep(r, c);
            return;
        }
        endField(r);
        r.at = At::AfterQuote;
        return;
    case At::AfterQuote:
        if (c == ' ') return;
        r.at = c == '\r' ? At::AfterCarriageReturn : At::Between;
        if (c != ',' && c != '\r') startField(r, c);
        return;
    case At::AfterCarriageReturn:
        r.at = At::Between;
        if (c != '\n') startField(r, c);
        return;
    }
}

bool endsText(char c) {
    return c == ',' || c == '\r' || c == '\n' || c == ' ' || c == '\0' || c == '\x1a';
}

bool eightBlanks(const char* p) {
    std::uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    return eight == 0x2020202020202020;
}

// Takes at once a run of bytes that need no care one by one: the inside of a quoted field;
// the blanks and the text of an unquoted one past its start. Returns where the run ends.
const char* takeRun(Reader& r, const char* p, const char* end) {
    const char* q = p;
    if (r.at == At::Quoted) {
        while (q < end && *q != '"' && *q != '\0' && *q != '\x1a')
            ++q;
        keep(r, p, q);
        return q;
    }
    if (r.at != At::Unquoted || r.afterLineFeed || !r.taken) return p;
    // Blanks eight at a time: a field padded to a width can be long.
    while (end - q >= 8 && eightBlanks(q))
        q += 8;
    while (q < end && *q == ' ')
        ++q;
    r.blanks += q - p;
    p = q;
    while (q < end && !endsText(*q))
        ++q;
    if (q > p) {
        keepBlanks(r);
        keep(r, p, q);
    }
    return q;
}

// Takes bytes until the fields asked for are all read; false then, or once code 26 has come.
// The last field asked for is settled once it is full: nothing behind it can change it.
bool feed(Reader& r, std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (;;) {
        if (done(r)) return false;
        if (full(r) && r.fields.size() + 1 == r.count &&
            (r.at == At::Unquoted || r.at == At::Quoted)) {
            endField(r);
            return false;
        }
        if (p == end) return true;
        p = takeRun(r, p, end);
        if (p == end) continue;
        const char c = *p++;
        if (c == '\x1a') {
            r.ended = true;
            return false;
        }
        if (c != '\0') take(r, c);
    }
}

// The end of the file ends the field it is in.
FieldsRead finish(Reader& r) {
    if (r.fields.size() < r.count && (r.at == At::Unquoted || r.at == At::Quoted)) endField(r);
    const bool pastEnd = r.fields.size() < r.count;
    return {std::move(r.fields), pastEnd};
}

} // namespace

FieldsRead parseFields(std::string_view bytes, std::size_t count) {
    Reader reader{.count = count};
    feed(reader, bytes);
    return finish(reader);
}

// Pieces start small and grow: a short file, or one whose last field is cut early, takes
// little memory; a long field is read in the largest pieces. The holes of a sparse file,
// bytes of code 0 all, are not even read.
std::vector<std::string> readSettingsFields(std::string_view fileName, std::size_t count,
                                            Where where) {
    Reader reader{.count = count};
    std::size_t piece = 4096;
    readFilePieces(
        fileName, true, piece,
        [&](std::string_view bytes) -> std::size_t {
            if (!feed(reader, bytes)) return 0;
            piece = std::min(piece * 2, kFilePieceLimit);
            return piece;
        },
        where);
    FieldsRead read = finish(reader);
    if (read.pastEnd)
        failureStop(
            Failure::InputPastEndOfFile,
            fileFailureDetail(fileName, "it ends before its " + std::to_string(count) + " fields"),
            where);
    return std::move(read.fields);
}
