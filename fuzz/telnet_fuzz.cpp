// The telnet layer on any bytes from a peer, and on any data of ours sent to a peer of the
// same kind: streaming across reads, answers that are negotiation only, every byte back.
#include "fuzz/require.h"
#include "standins/line/telnet.h"

#include <cstdint>
#include <string>

namespace {

std::string received(Telnet* t, std::string_view bytes, std::string& out, bool* whole = nullptr) {
    std::string data;
    bool taken = telnetReceived(t, reinterpret_cast<const unsigned char*>(bytes.data()),
                                bytes.size(), data, out);
    if (whole != nullptr) *whole = *whole && taken;
    return data;
}

std::string opened(Telnet*& t) {
    std::string out;
    t = startTelnet(out);
    FUZZ_REQUIRE(t != nullptr);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = data[0] % (bytes.size() + 1);

    // From a peer: one read or two give the same data and the same answers, up to where it
    // breaks the protocol, and both see that it did.
    Telnet *whole = nullptr, *split = nullptr;
    opened(whole);
    opened(split);
    std::string outWhole, outSplit;
    bool soundWhole = true, soundSplit = true;
    const std::string one = received(whole, bytes, outWhole, &soundWhole);
    std::string two = received(split, bytes.substr(0, cut), outSplit, &soundSplit);
    two += received(split, bytes.substr(cut), outSplit, &soundSplit);
    FUZZ_REQUIRE(soundWhole == soundSplit);
    FUZZ_REQUIRE(one == two);
    FUZZ_REQUIRE(outWhole == outSplit);
    for (std::size_t i = 0; i < outWhole.size(); i += 3) {
        FUZZ_REQUIRE(i + 3 <= outWhole.size());
        FUZZ_REQUIRE(static_cast<unsigned char>(outWhole[i]) == 0xFF);
        FUZZ_REQUIRE(static_cast<unsigned char>(outWhole[i + 1]) >= 0xFB);
        FUZZ_REQUIRE(static_cast<unsigned char>(outWhole[i + 1]) <= 0xFE);
    }
    endTelnet(whole);
    endTelnet(split);

    // Our data to a peer that runs this code too, binary agreed (odd first byte) or not:
    // every byte arrives as sent, whichever way the connection cuts it.
    Telnet *sender = nullptr, *receiver = nullptr;
    std::string toReceiver = opened(sender), toSender = opened(receiver), ignored;
    if ((data[0] & 1) == 0) {
        toReceiver.clear();
        toSender.clear();
    }
    received(receiver, toReceiver, toSender);
    received(sender, toSender, ignored);
    std::string wire;
    telnetSend(sender, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), wire);
    const std::size_t at = data[0] % (wire.size() + 1);
    std::string answers;
    const std::string arrived = received(receiver, std::string_view(wire).substr(0, at), answers) +
                                received(receiver, std::string_view(wire).substr(at), answers);
    FUZZ_REQUIRE(arrived == bytes);
    endTelnet(sender);
    endTelnet(receiver);
    return 0;
}
