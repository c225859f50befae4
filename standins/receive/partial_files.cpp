/*
 * Turns the record of a partial file into text and back, and decides from facts handed in whether
 * a resume may extend a partial and what becomes of a received file. Nothing here touches the
 * disk: the caller looks at the files and acts on the answer. Formatting and parsing must keep the
 * same order of fields.
 */
#include "standins/receive/partial_files.h"

#include <cstdio>
#include <sstream>

namespace {

constexpr const char* kHeading = "kestra partial file 1";

// Names are written as hex so that a space or newline in one can't split the fields: "a b" becomes
// 612062.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool unhex(const std::string& text, std::string& bytes) {
    // An empty name is written as "-", since an empty field would vanish and shift those after it.
    if (text == "-") {
        bytes.clear();
        return true;
    }
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

} // namespace

std::string formatPartialRecord(const PartialRecord& r) {
    std::ostringstream out;
    out << kHeading << "\n"
        << (r.sentName.empty() ? "-" : hex(r.sentName)) << " " << r.sentSize << " " << r.sentDate
        << "\n"
        << (r.placedAs.empty() ? "-" : hex(r.placedAs)) << " " << r.device << " " << r.inode << " "
        << r.size << " " << r.modifiedSeconds << " " << r.modifiedNanoseconds << " "
        << (r.copied ? 1 : 0) << "\n";
    return out.str();
}

bool parsePartialRecord(const std::string& text, PartialRecord& record) {
    std::istringstream in(text);
    std::string heading, sent, placed;
    int copied = 0;
    PartialRecord r;
    if (!std::getline(in, heading) || heading != kHeading) return false;
    // Reading stops after the last field, so newlines that pad the record do no harm.
    if (!(in >> sent >> r.sentSize >> r.sentDate >> placed >> r.device >> r.inode >> r.size >>
          r.modifiedSeconds >> r.modifiedNanoseconds >> copied))
        return false;
    if (!unhex(sent, r.sentName) || !unhex(placed, r.placedAs) || r.sentName.empty()) return false;
    r.copied = copied == 1;
    record = r;
    return true;
}

ResumeVerdict resumeVerdict(bool found, const PartialRecord& record, const std::string& name,
                            std::int64_t size, std::int64_t date, const FileHere& here) {
    if (!found || record.placedAs.empty()) return ResumeVerdict::NotRecorded;
    // A file sent without a size (-1) is refused even when the record has none either.
    if (record.sentName != name || record.sentSize != size || size < 0 || record.sentDate != date)
        return ResumeVerdict::OtherHeader;
    if (!here.exists || !here.regular || here.device != record.device ||
        here.inode != record.inode || here.size != record.size ||
        here.modifiedSeconds != record.modifiedSeconds ||
        here.modifiedNanoseconds != record.modifiedNanoseconds)
        return ResumeVerdict::ChangedSince;
    if (record.size >= size) return ResumeVerdict::AlreadyWhole;
    return ResumeVerdict::Resume;
}

FileFate fileFate(const AreaFileFacts& f) {
    if (!f.resumeCopy) return FileFate::MoveIn;
    if (!f.changed) return FileFate::NothingAdded;
    // With a copy of 1000 bytes kept whole, 1500 bytes now is a resume; still 1000, with just a
    // new time, added nothing.
    if (f.prefixKept) return f.size > f.copySize ? FileFate::Resumed : FileFate::NothingAdded;
    return f.startKept ? FileFate::Mixed : FileFate::MoveIn;
}

bool plausibleDate(std::int64_t date, std::int64_t now) {
    constexpr std::int64_t kYear1980 = 315532800; // 1980-01-01T00:00:00Z
    constexpr std::int64_t kDay = 24 * 60 * 60;
    return date >= kYear1980 && date <= now + kDay;
}

// Two names could give the same number; resumeVerdict compares the recorded name too, so neither
// is taken for the other.
std::string partialRecordName(const std::string& sentName) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : sentName) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[32];
    std::snprintf(text, sizeof text, "partial-%016llx", static_cast<unsigned long long>(h));
    return text;
}
