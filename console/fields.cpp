#include "console/fields.h"

#include "console/failure.h"
#include "console/files.h"

#include <algorithm>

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

void keep(Reader& r, char c) {
    if (!full(r)) r.field.push_back(c);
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
    if (r.blanks > 0) {
        r.field.append(std::min(r.blanks, kFieldLimit - r.field.size()), ' ');
        r.blanks = 0;
    }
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
        if (c != ',' && c != '\r' && !done(r)) startField(r, c);
        return;
    case At::AfterCarriageReturn:
        r.at = At::Between;
        if (c != '\n' && !done(r)) startField(r, c);
        return;
    }
}

// Where a run of bytes that only a count or nothing comes of ends: blanks behind a field's
// text; all but the ends of a field that is full.
const char* skipRun(const Reader& r, const char* p, const char* end) {
    if (r.at == At::Unquoted && !r.afterLineFeed) {
        if (full(r)) {
            while (p < end && *p != ',' && *p != '\r' && *p != '\n' && *p != '\0' && *p != '\x1a')
                ++p;
        } else if (r.taken) {
            while (p < end && *p == ' ')
                ++p;
        }
    } else if (r.at == At::Quoted && full(r)) {
        while (p < end && *p != '"' && *p != '\0' && *p != '\x1a')
            ++p;
    }
    return p;
}

// Takes bytes until the fields asked for are all read; false then, or once code 26 has come.
// The last field asked for is settled once it is full: nothing behind it can change it.
bool feed(Reader& r, std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (done(r)) return false;
        const char* run = skipRun(r, p, end);
        if (r.at == At::Unquoted && r.taken && !full(r)) r.blanks += run - p;
        p = run;
        if (p == end) break;
        const char c = *p++;
        if (c == '\x1a') {
            r.ended = true;
            return false;
        }
        if (c == '\0') continue;
        take(r, c);
        if (full(r) && r.fields.size() + 1 == r.count &&
            (r.at == At::Unquoted || r.at == At::Quoted)) {
            endField(r);
            return false;
        }
    }
    return !done(r);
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

// The holes of a sparse file, bytes of code 0 all, are not even read.
std::vector<std::string> readSettingsFields(std::string_view fileName, std::size_t count,
                                            Where where) {
    Reader reader{.count = count};
    readFilePieces(
        fileName, true, [&](std::string_view piece) { return feed(reader, piece); }, where);
    FieldsRead read = finish(reader);
    if (read.pastEnd) failureStop(Failure::InputPastEndOfFile, where);
    return std::move(read.fields);
}
