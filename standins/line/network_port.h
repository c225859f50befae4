#pragma once
// A port that is a TCP connection rather than a device: KESTRA_COMn as tcp:HOST:PORT (call
// out), tcp-listen:[ADDR:]PORT (wait for one call; ADDR defaults to the loopback address),
// and the same with telnet: and telnet-listen: for a connection that speaks telnet.
#include <string>

struct NetworkPort {
    bool listen = false;
    bool telnet = false;
    std::string host; // a name or an address; [ ] taken off an IPv6 address
    std::string port; // digits, 1 to 65535
};

// Pure: true when name starts with one of the four prefixes.
bool isNetworkName(const std::string& name);

// Pure: reads a network port name into where; false, with what is wrong in problem, when it
// is not a sound one.
bool parseNetworkPort(const std::string& name, NetworkPort& where, std::string& problem);

// "127.0.0.1:2323", "[::1]:2323": the host and port as a person writes them.
std::string hostAndPort(const NetworkPort& where);
