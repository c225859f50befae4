// The key reader: the bytes a keyboard sends, and when they came, made into key texts
// in the order typed. Pure: it is fed bytes and the time, and does no I/O of its own.
//
// A lone ESC is Escape only once the short wait has run out with nothing behind it;
// bytes that had their wait out before more came are decided as they stand, so a late
// byte never joins a key typed long before it. While the cursor position is awaited
// nothing is decided that way, so the report is never taken apart.
#pragma once
#include "console/key_decoder.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using KeyClock = std::chrono::steady_clock;

// How long the rest of an escape sequence may take to come, as editors wait.
constexpr std::chrono::milliseconds kSequenceWait{25};

struct KeyReader {
    std::vector<std::string> settled; // keys decided when their wait ran out, first first
    std::string pending;              // bytes not yet taken as keys
    KeyClock::time_point lastArrival{};
    bool ended = false;        // no more bytes will come
    bool dropLineFeed = false; // a line feed next belongs to a line end already taken
    bool inLongString = false; // dropping the rest of a terminal string too long for a key
};

// Bytes that came at `now`; `awaitingReport` while a cursor report is awaited.
void feedBytes(KeyReader& reader, std::string_view bytes, KeyClock::time_point now,
               bool awaitingReport = false);
// The input has ended: what is pending is decided as it stands.
void feedEnd(KeyReader& reader);

// The next key at `now`, or "" when none is decided yet.
std::string nextKey(KeyReader& reader, KeyClock::time_point now);

// Every key has been taken and no more bytes will come.
bool pastEnd(const KeyReader& reader);

// How long after `now` a key may be decided without more bytes: zero when one is ready,
// nullopt when only more bytes can bring one.
std::optional<KeyClock::duration> timeToNextKey(const KeyReader& reader, KeyClock::time_point now);

// Takes the first cursor position report out of the pending bytes, leaving the keys
// before and behind it in their order.
struct ReportedPosition {
    int row;
    int column;
};
std::optional<ReportedPosition> takeCursorReport(KeyReader& reader);

// A reply line ended at a carriage return: a line feed right behind it is dropped.
void dropLineFeedAfterReturn(KeyReader& reader);

// Forgets every key and byte waiting.
void discardKeys(KeyReader& reader);
