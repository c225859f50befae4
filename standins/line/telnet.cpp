#include "standins/line/telnet.h"

#include <cstddef> // libtelnet.h uses size_t without including it
#include <libtelnet.h>

namespace {

// Where an option stands on one side: asked for and not yet answered counts as on, since
// a far end that never answers (DOSBox's serial port takes our WILL BINARY without a word)
// does not translate either.
enum class Option { Off, Asked, On };

// The options this end takes, binary transmission and suppress-go-ahead; the rest are
// refused.
constexpr int kBinary = 0, kSga = 1, kTaken = 2;

int taken(unsigned char option) {
    return option == TELNET_TELOPT_BINARY ? kBinary : option == TELNET_TELOPT_SGA ? kSga : -1;
}

} // namespace

struct Telnet {
    telnet_t* protocol = nullptr;
    std::string* data = nullptr;
    std::string* out = nullptr;
    Option ours[kTaken] = {Option::Asked, Option::Asked};   // what we send
    Option theirs[kTaken] = {Option::Asked, Option::Asked}; // what the far end sends
    bool afterCr = false; // the last byte received outside binary mode was a CR
    // The far end started compression, which this end never agreed to: libtelnet would
    // inflate what follows, so nothing more is taken from the connection.
    bool broken = false;
};

namespace {

// The answer to one negotiation command, after RFC 1143 for an end that asks for what it
// wants once and never turns an option off itself: a change is answered, an answer or a
// repeat is not, so that two ends cannot answer each other for ever.
void negotiate(Telnet& t, telnet_event_type_t command, unsigned char option) {
    bool will = command == TELNET_EV_WILL || command == TELNET_EV_WONT;
    bool on = command == TELNET_EV_WILL || command == TELNET_EV_DO;
    int index = taken(option);
    unsigned char yes = will ? TELNET_DO : TELNET_WILL, no = will ? TELNET_DONT : TELNET_WONT;
    if (index < 0) {
        if (on) telnet_negotiate(t.protocol, no, option);
        return;
    }
    Option& state = will ? t.theirs[index] : t.ours[index];
    if (on && state == Option::Off) telnet_negotiate(t.protocol, yes, option);
    if (!on && state == Option::On) telnet_negotiate(t.protocol, no, option);
    state = on ? Option::On : Option::Off;
    if (will && index == kBinary) t.afterCr = false;
}

bool sendsBinary(const Telnet& t) {
    return t.ours[kBinary] != Option::Off;
}
bool receivesBinary(const Telnet& t) {
    return t.theirs[kBinary] != Option::Off;
}

// Outside binary mode a CR is followed by NUL or LF on the connection; the NUL is not data.
void takeText(Telnet& t, const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        bool padding = t.afterCr && bytes[i] == '\0';
        t.afterCr = bytes[i] == '\r';
        if (!padding) t.data->push_back(bytes[i]);
    }
}

void onEvent(telnet_t*, telnet_event_t* event, void* context) {
    Telnet& t = *static_cast<Telnet*>(context);
    switch (event->type) {
    case TELNET_EV_DATA:
        if (t.data == nullptr || t.broken) break;
        if (receivesBinary(t))
            t.data->append(event->data.buffer, event->data.size);
        else
            takeText(t, event->data.buffer, event->data.size);
        break;
    case TELNET_EV_SEND:
        if (t.out != nullptr && !t.broken) t.out->append(event->data.buffer, event->data.size);
        break;
    case TELNET_EV_COMPRESS:
        if (event->compress.state == 1) t.broken = true;
        break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
        if (!t.broken) negotiate(t, event->type, event->neg.telopt);
        break;
    default: break; // other commands carry no data
    }
}

} // namespace

Telnet* startTelnet(std::string& out) {
    Telnet* t = new Telnet;
    // libtelnet reads the stream (commands, subnegotiations, doubled 0xFF); which options
    // are on is decided here, where a refusal can be seen (libtelnet's own negotiation
    // reports an agreement but not a refusal).
    t->protocol = telnet_init(nullptr, onEvent, TELNET_FLAG_PROXY, t);
    if (t->protocol == nullptr) {
        delete t;
        return nullptr;
    }
    t->out = &out;
    for (unsigned char option : {TELNET_TELOPT_BINARY, TELNET_TELOPT_SGA}) {
        telnet_negotiate(t->protocol, TELNET_WILL, option);
        telnet_negotiate(t->protocol, TELNET_DO, option);
    }
    t->out = nullptr;
    return t;
}

bool telnetReceived(Telnet* telnet, const unsigned char* bytes, std::size_t length,
                    std::string& data, std::string& out) {
    if (telnet->broken) return false;
    telnet->data = &data;
    telnet->out = &out;
    telnet_recv(telnet->protocol, reinterpret_cast<const char*>(bytes), length);
    telnet->data = nullptr;
    telnet->out = nullptr;
    return !telnet->broken;
}

void telnetSend(Telnet* telnet, const unsigned char* bytes, std::size_t length, std::string& out) {
    telnet->out = &out;
    const char* text = reinterpret_cast<const char*>(bytes);
    if (sendsBinary(*telnet)) {
        telnet_send(telnet->protocol, text, length);
    } else {
        std::size_t start = 0;
        for (std::size_t i = 0; i < length; ++i) {
            if (text[i] != '\r') continue;
            telnet_send(telnet->protocol, text + start, i - start);
            telnet_send(telnet->protocol, "\r\0", 2);
            start = i + 1;
        }
        telnet_send(telnet->protocol, text + start, length - start);
    }
    telnet->out = nullptr;
}

void endTelnet(Telnet* telnet) {
    if (telnet == nullptr) return;
    telnet_free(telnet->protocol);
    delete telnet;
}
