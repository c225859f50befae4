#include "standins/line/telnet.h"

#include <cstddef> // libtelnet.h uses size_t without including it
#include <libtelnet.h>

struct Telnet {
    telnet_t* protocol = nullptr;
    std::string* data = nullptr;
    std::string* out = nullptr;
    // Each direction is binary once the far end has agreed to it (libtelnet reports an
    // agreement; a refusal leaves the option off and reports nothing).
    bool sendBinary = false;
    bool receiveBinary = false;
    bool afterCr = false; // the last byte received outside binary mode was a CR
};

namespace {

// What is agreed to: binary both ways and no go-ahead, each side willing and asking.
const telnet_telopt_t kOptions[] = {{TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
                                    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                    {-1, 0, 0}};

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
    bool binary = event->type == TELNET_EV_WILL || event->type == TELNET_EV_DO;
    switch (event->type) {
    case TELNET_EV_DATA:
        if (t.data == nullptr) break;
        if (t.receiveBinary)
            t.data->append(event->data.buffer, event->data.size);
        else
            takeText(t, event->data.buffer, event->data.size);
        break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
        if (event->neg.telopt != TELNET_TELOPT_BINARY) break;
        t.receiveBinary = binary;
        t.afterCr = false;
        break;
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
        if (event->neg.telopt == TELNET_TELOPT_BINARY) t.sendBinary = binary;
        break;
    case TELNET_EV_SEND:
        if (t.out != nullptr) t.out->append(event->data.buffer, event->data.size);
        break;
    default: break; // negotiation is answered by libtelnet; other commands carry no data
    }
}

} // namespace

Telnet* startTelnet(std::string& out) {
    Telnet* t = new Telnet;
    t->protocol = telnet_init(kOptions, onEvent, 0, t);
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

void telnetReceived(Telnet* telnet, const unsigned char* bytes, std::size_t length,
                    std::string& data, std::string& out) {
    telnet->data = &data;
    telnet->out = &out;
    telnet_recv(telnet->protocol, reinterpret_cast<const char*>(bytes), length);
    telnet->data = nullptr;
    telnet->out = nullptr;
}

void telnetSend(Telnet* telnet, const unsigned char* bytes, std::size_t length, std::string& out) {
    telnet->out = &out;
    const char* text = reinterpret_cast<const char*>(bytes);
    if (telnet->sendBinary) {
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
