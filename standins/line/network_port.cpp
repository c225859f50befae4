/*
 * Tells network port names by their prefix and splits them into a host, a port and two flags, with
 * nothing looked up or opened. parseNetworkPort fills where before it has checked everything, so a
 * false result can leave it half filled. hostAndPort puts back the brackets that parsing took off.
 */
#include "standins/line/network_port.h"

namespace {

struct Prefix {
    const char* text;
    bool listen;
    bool telnet;
};

constexpr Prefix kPrefixes[] = {{"tcp-listen:", true, false},
                                {"telnet-listen:", true, true},
                                {"tcp:", false, false},
                                {"telnet:", false, true}};

bool soundPort(const std::string& digits) {
    // Five digits at most keep value at 99999 or less, so it cannot overflow; 0 and 65536 fail the
    // range below.
    if (digits.empty() || digits.size() > 5) return false;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

} // namespace

bool isNetworkName(const std::string& name) {
    for (const Prefix& p : kPrefixes)
        if (name.rfind(p.text, 0) == 0) return true;
    return false;
}

bool parseNetworkPort(const std::string& name, NetworkPort& where, std::string& problem) {
    where = NetworkPort{};
    std::string rest;
    for (const Prefix& p : kPrefixes)
        if (name.rfind(p.text, 0) == 0) {
            where.listen = p.listen;
            where.telnet = p.telnet;
            rest = name.substr(std::string(p.text).size());
            break;
        }
    // The last colon splits: "[::1]:2323" gives host "[::1]" and port "2323".
    std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
        if (!where.listen) {
            problem = "it names no port number (HOST:PORT)";
            return false;
        }
        where.host = "127.0.0.1";
        where.port = rest;
    } else {
        where.host = rest.substr(0, colon);
        where.port = rest.substr(colon + 1);
        if (where.host.size() >= 2 && where.host.front() == '[' && where.host.back() == ']')
            where.host = where.host.substr(1, where.host.size() - 2);
        // An IPv6 address needs its brackets: "::1:2323" splits into "::1" and "2323" but is
        // refused, since its end could belong to the address.
        if (where.host.empty() || where.host.find_first_of("[]") != std::string::npos ||
            (where.host.find(':') != std::string::npos && rest[0] != '[')) {
            problem = "its host is not a name or an address";
            return false;
        }
    }
    if (!soundPort(where.port)) {
        problem = "\"" + where.port + "\" is not a port number from 1 to 65535";
        return false;
    }
    return true;
}

std::string hostAndPort(const NetworkPort& where) {
    bool v6 = where.host.find(':') != std::string::npos;
    return (v6 ? "[" + where.host + "]" : where.host) + ":" + where.port;
}
