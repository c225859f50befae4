#include "standins/engines/ymodem_receiver.h"

#include "standins/line/cancel_bytes.h"

#include <algorithm>
#include <limits>

namespace {

constexpr char soh = 0x01, stx = 0x02, eot = 0x04, ack = 0x06, nak = 0x15, can = 0x18;
constexpr char ackThenAsk[] = {ack, 'C'};

void answer(YmodemReceiver& rx, std::string_view bytes, double now, YmodemStep& step) {
    step.reply.append(bytes);
    rx.lastReply = now;
}

void answer(YmodemReceiver& rx, char byte, double now, YmodemStep& step) {
    answer(rx, std::string_view(&byte, 1), now, step);
}

void finish(YmodemReceiver& rx, YmodemEventKind kind, const std::string& why, YmodemStep& step) {
    rx.phase = YmodemPhase::Done;
    rx.pending.clear();
    rx.purging = false;
    YmodemEvent event;
    event.kind = kind;
    event.why = why;
    step.events.push_back(std::move(event));
}

void callOff(YmodemReceiver& rx, const std::string& why, YmodemStep& step) {
    finish(rx, YmodemEventKind::Cancelled, why, step);
    step.reply += zmodemCancel();
}

// Before the first header the receiver goes on asking for a minute: the sender may not have
// started yet, or the line may still hold the end of an earlier transfer.
int errorLimit(const YmodemReceiver& rx) {
    return rx.answered ? kYmodemErrorLimit : kYmodemAskLimit;
}

// Something damaged came: the rest of it is read away, then asked for again.
void damaged(YmodemReceiver& rx, const std::string& why, double now, YmodemStep& step) {
    rx.pending.clear();
    if (++rx.errors > errorLimit(rx)) {
        callOff(rx, "too many errors in a row (the last: " + why + ")", step);
        return;
    }
    rx.purging = true;
    rx.purgeStarted = now;
    rx.afterPurge = rx.phase == YmodemPhase::Header ? 'C' : nak;
}

void takeHeader(YmodemReceiver& rx, const BlockSeen& block, double now, YmodemStep& step) {
    if (block.number != 0) {
        damaged(rx, "a file's data came before its name", now, step);
        return;
    }
    BatchHeader header = parseBatchHeader(block.data, block.length);
    rx.errors = 0;
    if (header.endOfBatch) {
        answer(rx, ack, now, step);
        finish(rx, YmodemEventKind::BatchEnds, "", step);
        return;
    }
    rx.answered = true;
    rx.phase = YmodemPhase::Data;
    rx.header = header;
    rx.kept = 0;
    rx.expected = 1;
    rx.anyData = false;
    rx.eotOnce = false;
    YmodemEvent event;
    event.kind = YmodemEventKind::FileBegins;
    event.header = std::move(header);
    step.events.push_back(std::move(event));
    answer(rx, std::string_view(ackThenAsk, 2), now, step);
}

void takeData(YmodemReceiver& rx, const BlockSeen& block, double now, YmodemStep& step) {
    if (block.number == rx.expected) {
        std::size_t length = block.length;
        if (rx.header.haveSize)
            length = static_cast<std::size_t>(std::min<std::uint64_t>(
                length, rx.header.size - std::min(rx.kept, rx.header.size)));
        if (length > 0) {
            YmodemEvent event;
            event.kind = YmodemEventKind::Data;
            event.bytes.assign(reinterpret_cast<const char*>(block.data), length);
            step.events.push_back(std::move(event));
        }
        rx.kept += length;
        rx.expected = (rx.expected + 1) & 0xff;
        rx.anyData = true;
        rx.errors = 0;
        rx.eotOnce = false;
        answer(rx, ack, now, step);
    } else if (!rx.anyData && block.number == 0) {
        answer(rx, std::string_view(ackThenAsk, 2), now, step); // the header again: our ACK lost
    } else if (rx.anyData && block.number == ((rx.expected + 0xff) & 0xff)) {
        answer(rx, ack, now, step); // the block again: our ACK lost
    } else {
        callOff(rx, "a block went missing", step);
    }
}

void fileEnds(YmodemReceiver& rx, double now, YmodemStep& step) {
    YmodemEvent event;
    event.kind = YmodemEventKind::FileEnds;
    step.events.push_back(std::move(event));
    rx.phase = YmodemPhase::Header;
    rx.errors = 0;
    answer(rx, std::string_view(ackThenAsk, 2), now, step);
}

// An EOT while a file comes in. A file whose header gave its size ends at once when all of
// it is there; without a size the first EOT is answered NAK and the one sent again ends it,
// so that noise taken for an EOT ends nothing. One before the size is reached is asked for
// again once the line is quiet, in case it was the damaged start of a block.
void takeEndOfFile(YmodemReceiver& rx, double now, YmodemStep& step) {
    if (rx.header.haveSize && rx.kept >= rx.header.size) {
        fileEnds(rx, now, step);
    } else if (!rx.header.haveSize) {
        if (rx.eotOnce) {
            fileEnds(rx, now, step);
        } else {
            rx.eotOnce = true;
            answer(rx, nak, now, step);
        }
    } else if (!rx.eotOnce) {
        rx.eotOnce = true;
        damaged(rx, "the sender ended a file early", now, step);
    } else {
        answer(rx, ack, now, step);
        callOff(rx, "the sender ended a file early", step);
    }
}

// Takes what the pending bytes hold; false when more bytes or more time are needed. Times
// are compared as ymodemDeadline adds them up, so that the deadline is always ahead.
bool takeNext(YmodemReceiver& rx, double now, YmodemStep& step) {
    const auto lead = static_cast<char>(rx.pending[0]);
    if (lead == soh || lead == stx) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(rx.pending.data());
        BlockSeen block = parseBlock(bytes, rx.pending.size());
        if (block.check == BlockCheck::Short) {
            if (now < rx.lastByte + kYmodemStuckSeconds) return false;
            damaged(rx, "a block stopped short", now, step);
            return true;
        }
        const std::string raw = rx.pending.substr(0, block.size);
        rx.pending.erase(0, block.size);
        block = parseBlock(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
        if (block.check == BlockCheck::NumberDamaged)
            damaged(rx, "a block number was damaged", now, step);
        else if (block.check == BlockCheck::DataDamaged)
            damaged(rx, "a block arrived damaged", now, step);
        else if (rx.phase == YmodemPhase::Header)
            takeHeader(rx, block, now, step);
        else
            takeData(rx, block, now, step);
        return true;
    }
    if (lead == can) {
        if (rx.pending.size() < 2) {
            if (now < rx.lastByte + kYmodemStuckSeconds) return false;
            damaged(rx, "noise on the line", now, step);
        } else if (rx.pending[1] == can) {
            finish(rx, YmodemEventKind::Cancelled, "the sender called it off", step);
        } else {
            damaged(rx, "noise on the line", now, step);
        }
        return true;
    }
    if (lead == eot) {
        rx.pending.erase(0, 1);
        if (rx.phase == YmodemPhase::Data)
            takeEndOfFile(rx, now, step);
        else if (rx.answered)
            answer(rx, std::string_view(ackThenAsk, 2), now, step); // our ACK of it was lost
        else
            damaged(rx, "noise on the line", now, step);
        return true;
    }
    damaged(rx, "noise on the line", now, step);
    return true;
}

// Nothing has come for a while: the last answer was lost, or the sender's was.
void checkSilence(YmodemReceiver& rx, double now, YmodemStep& step) {
    double since = std::max(rx.lastByte, rx.lastReply);
    bool asking = rx.phase == YmodemPhase::Header && !rx.answered;
    if (now < since + (asking ? kYmodemAskSeconds : kYmodemSilenceSeconds)) return;
    if (++rx.errors > errorLimit(rx)) {
        callOff(rx, asking ? "no YMODEM sender answered on the line" : "the line went quiet", step);
        return;
    }
    answer(rx, rx.phase == YmodemPhase::Header ? 'C' : nak, now, step);
}

void advance(YmodemReceiver& rx, double now, YmodemStep& step) {
    while (rx.phase != YmodemPhase::Done) {
        if (rx.purging) {
            rx.pending.clear();
            if (now < rx.lastByte + kYmodemQuietSeconds) {
                if (now >= rx.purgeStarted + kYmodemPurgeLimitSeconds)
                    callOff(rx, "the line never went quiet", step);
                return;
            }
            rx.purging = false;
            answer(rx, rx.afterPurge, now, step);
            return;
        }
        if (rx.pending.empty()) {
            checkSilence(rx, now, step);
            return;
        }
        if (!takeNext(rx, now, step)) return;
    }
}

} // namespace

void ymodemBegin(YmodemReceiver& rx, double now, YmodemStep& step) {
    rx.lastByte = now;
    answer(rx, 'C', now, step);
}

void ymodemFeed(YmodemReceiver& rx, std::string_view bytes, double now, YmodemStep& step) {
    if (rx.phase == YmodemPhase::Done) return;
    if (!bytes.empty()) {
        rx.pending.append(bytes);
        rx.lastByte = now;
    }
    advance(rx, now, step);
}

double ymodemDeadline(const YmodemReceiver& rx) {
    if (rx.phase == YmodemPhase::Done) return std::numeric_limits<double>::infinity();
    if (rx.purging) return rx.lastByte + kYmodemQuietSeconds;
    if (!rx.pending.empty()) return rx.lastByte + kYmodemStuckSeconds;
    bool asking = rx.phase == YmodemPhase::Header && !rx.answered;
    return std::max(rx.lastByte, rx.lastReply) +
           (asking ? kYmodemAskSeconds : kYmodemSilenceSeconds);
}

void ymodemCancel(YmodemReceiver& rx, const std::string& why, YmodemStep& step) {
    if (rx.phase != YmodemPhase::Done) callOff(rx, why, step);
}

bool ymodemFinished(const YmodemReceiver& rx) {
    return rx.phase == YmodemPhase::Done;
}
