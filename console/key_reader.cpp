#include "console/key_reader.h"

namespace {
bool waitedOut(const KeyReader& reader, KeyClock::time_point now) {
    return reader.ended || now - reader.lastArrival >= kSequenceWait;
}

// The rest of a terminal string too long to be one key goes, up to its end; the wait
// running out ends it too.
void dropLongString(KeyReader& reader, bool timedOut) {
    if (!reader.inLongString) return;
    std::size_t end = findStringEnd(reader.pending, 0);
    if (end != std::string_view::npos) {
        reader.pending.erase(0, end);
        reader.inLongString = false;
        return;
    }
    if (timedOut) { // the string ends with the wait, an ESC at its end with it
        reader.pending.clear();
        reader.inLongString = false;
        return;
    }
    // An ESC at the very end may still begin its ST.
    bool lastIsEscape = !reader.pending.empty() && reader.pending.back() == '\x1b';
    reader.pending.erase(0, reader.pending.size() - (lastIsEscape ? 1 : 0));
}

// The key at the front of the pending bytes, decided with what is there once the wait
// has run out; used == 0 when none is decided.
DecodedKey decideFront(KeyReader& reader, bool timedOut) {
    dropLongString(reader, timedOut);
    DecodedKey key = decodeKey(reader.pending, false);
    if (key.used == 0 && !reader.pending.empty() && timedOut) key = decodeKey(reader.pending, true);
    if (key.used == 0) return key;
    reader.pending.erase(0, key.used);
    if (key.kind == KeyKind::StringCut) reader.inLongString = true;
    return key;
}

void settlePending(KeyReader& reader) {
    for (;;) {
        DecodedKey key = decideFront(reader, true);
        if (key.used == 0) break;
        reader.settled.push_back(std::move(key.text));
    }
}
} // namespace

void feedBytes(KeyReader& reader, std::string_view bytes, KeyClock::time_point now,
               bool awaitingReport) {
    if (bytes.empty()) return;
    if (!awaitingReport && waitedOut(reader, now)) settlePending(reader);
    reader.pending.append(bytes);
    reader.lastArrival = now;
}

void feedEnd(KeyReader& reader) {
    reader.ended = true;
}

std::string nextKey(KeyReader& reader, KeyClock::time_point now) {
    for (;;) {
        std::string key;
        if (!reader.settled.empty()) {
            key = std::move(reader.settled.front());
            reader.settled.erase(reader.settled.begin());
        } else {
            DecodedKey decided = decideFront(reader, waitedOut(reader, now));
            if (decided.used == 0) return "";
            key = std::move(decided.text);
        }
        if (reader.dropLineFeed) {
            reader.dropLineFeed = false;
            if (key == "\n") continue;
        }
        return key;
    }
}

bool pastEnd(const KeyReader& reader) {
    return reader.ended && reader.settled.empty() && reader.pending.empty();
}

std::optional<KeyClock::duration> timeToNextKey(const KeyReader& reader, KeyClock::time_point now) {
    if (!reader.settled.empty() || reader.ended) return KeyClock::duration::zero();
    if (reader.pending.empty()) return std::nullopt;
    if (!reader.inLongString && decodeKey(reader.pending, false).used != 0)
        return KeyClock::duration::zero();
    if (reader.inLongString && findStringEnd(reader.pending, 0) != std::string_view::npos)
        return KeyClock::duration::zero();
    KeyClock::duration left = reader.lastArrival + kSequenceWait - now;
    return left > KeyClock::duration::zero() ? left : KeyClock::duration::zero();
}

std::optional<ReportedPosition> takeCursorReport(KeyReader& reader) {
    std::string_view pending = reader.pending;
    std::size_t at = 0;
    while (at < pending.size()) {
        DecodedKey key = decodeKey(pending.substr(at), false);
        if (key.used == 0) return std::nullopt;
        if (key.kind == KeyKind::CursorReport) {
            reader.pending.erase(at, key.used);
            return ReportedPosition{key.row, key.column};
        }
        at += key.used;
    }
    return std::nullopt;
}

void dropLineFeedAfterReturn(KeyReader& reader) {
    reader.dropLineFeed = true;
}

void discardKeys(KeyReader& reader) {
    reader.settled.clear();
    reader.pending.clear();
    reader.inLongString = false;
}
