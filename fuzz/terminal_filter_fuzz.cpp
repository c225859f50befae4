// The stand-ins' filter of what protocol programs show, on any bytes.
#include "fuzz/require.h"
#include "standins/run/terminal_filter.h"

#include <cstdint>

// Only kept bytes: printable ASCII, CR, LF, BS, tab, whole UTF-8 characters other than
// the C1 controls, and ESC only as the start of CSI digits-and-semicolons A-D, G or K.
static bool safeForTheTerminal(const std::string& out) {
    for (std::size_t i = 0; i < out.size();) {
        const auto c = static_cast<unsigned char>(out[i]);
        if ((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\b' || c == '\t') {
            ++i;
        } else if (c == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') return false;
            std::size_t j = i + 2;
            while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';'))
                ++j;
            if (j >= out.size() || std::string_view("ABCDGK").find(out[j]) == std::string::npos)
                return false;
            i = j + 1;
        } else {
            std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            if (length == 0 || c > 0xF4 || i + length > out.size()) return false;
            for (std::size_t k = 1; k < length; ++k)
                if ((static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80) return false;
            if (c == 0xC2 && static_cast<unsigned char>(out[i + 1]) < 0xA0) return false;
            i += length;
        }
    }
    return true;
}

// The filter only drops: what it keeps comes from the input, in order.
static bool subsequence(const std::string& out, std::string_view in) {
    std::size_t j = 0;
    for (char c : in)
        if (j < out.size() && out[j] == c) ++j;
    return j == out.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte splits the rest into two chunks, as two reads of the pipe would.
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = data[0] % (bytes.size() + 1);
    OutputFilter whole, split;
    const std::string out = filterTerminalOutput(whole, bytes);
    const std::string pieces = filterTerminalOutput(split, bytes.substr(0, cut)) +
                               filterTerminalOutput(split, bytes.substr(cut));
    FUZZ_REQUIRE(pieces == out);
    FUZZ_REQUIRE(subsequence(out, bytes));
    // A sequence left open at the end may be finished by what comes next; what came
    // out so far never depends on it.
    const std::string after = filterTerminalOutput(whole, "\x07\r\n");
    FUZZ_REQUIRE(safeForTheTerminal(out + after));
    return 0;
}
