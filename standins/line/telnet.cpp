#include "standins/line/telnet.h"

#include <cstddef> // libtelnet.h uses size_t without including it
#include <libtelnet.h>

struct Telnet {
    telnet_t* protocol = nullptr;
    std::string* data = nullptr;
    std::string* out = nullptr;
};

namespace {

// What is agreed to: binary both ways and no go-ahead, each side willing and asking.
const telnet_telopt_t kOptions[] = {{TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
                                    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                    {-1, 0, 0}};

void onEvent(telnet_t*, telnet_event_t* event, void* context) {
    Telnet& t = *static_cast<Telnet*>(context);
    switch (event->type) {
    case TELNET_EV_DATA:
        if (t.data != nullptr) t.data->append(event->data.buffer, event->data.size);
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
    telnet_send(telnet->protocol, reinterpret_cast<const char*>(bytes), length);
    telnet->out = nullptr;
}

void endTelnet(Telnet* telnet) {
    if (telnet == nullptr) return;
    telnet_free(telnet->protocol);
    delete telnet;
}
