// A command line as a menu row writes it: fixed text with the values it takes in
// braces, "cmodem /port={port} /rx {receiveDir}", joined with nothing between.
#pragma once
#include "core/settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class Value : std::uint8_t {
    Fixed,
    Port,
    SpeedText,
    BimodemHead,
    ReceiveDir,
    DszReceiveDir,
    UploadPrefix,
    FileList,
    Answer
};

// A fixed piece's text is held in its command, at `offset` for `length` characters.
struct Piece {
    Value value = Value::Fixed;
    std::uint8_t offset = 0;
    std::uint8_t length = 0;
};

// The names a template may use between braces.
struct ValueName {
    std::string_view name;
    Value value;
};
inline constexpr ValueName kValueNames[] = {
    {"port", Value::Port},
    {"speedText", Value::SpeedText},
    {"bimodemHead", Value::BimodemHead},
    {"receiveDir", Value::ReceiveDir},
    {"dszReceiveDir", Value::DszReceiveDir},
    {"uploadPrefix", Value::UploadPrefix},
    {"fileList", Value::FileList},
    {"answer", Value::Answer},
};

constexpr int kMaxPieces = 8;
constexpr std::size_t kMaxFixedText = 40;
static_assert(kMaxFixedText <= UINT8_MAX, "a piece's offset and length are bytes");

// Parsed while compiling: an unknown name, an unclosed brace, too many pieces or
// too much fixed text make the row that holds the template fail to compile. The
// fixed text is kept in the command itself, so that a table of rows holds no
// addresses for the loader to relocate.
struct Command {
    char fixed[kMaxFixedText] = {}; // the fixed pieces one after another
    Piece pieces[kMaxPieces]{};
    int count = 0;

    constexpr Command() = default;
    consteval Command(const char* text) {
        std::string_view rest(text);
        std::size_t used = 0;
        while (!rest.empty()) {
            if (count == kMaxPieces) throw "too many pieces in a command template";
            if (rest.front() == '}') throw "a closing brace without an opening one";
            if (rest.front() == '{') {
                std::size_t close = rest.find('}');
                if (close == std::string_view::npos) throw "an unclosed brace";
                pieces[count++] = {valueNamed(rest.substr(1, close - 1))};
                rest.remove_prefix(close + 1);
            } else {
                std::size_t end = rest.find_first_of("{}");
                if (end == std::string_view::npos) end = rest.size();
                if (used + end > kMaxFixedText) throw "too much fixed text in a command template";
                for (std::size_t i = 0; i < end; ++i)
                    fixed[used + i] = rest[i];
                pieces[count++] = {Value::Fixed, static_cast<std::uint8_t>(used),
                                   static_cast<std::uint8_t>(end)};
                used += end;
                rest.remove_prefix(end);
            }
        }
    }

    constexpr std::string_view fixedText(const Piece& piece) const {
        return {fixed + piece.offset, piece.length};
    }
    constexpr bool empty() const { return count == 0; }
    constexpr bool takes(Value value) const {
        for (int i = 0; i < count; ++i)
            if (pieces[i].value == value) return true;
        return false;
    }

  private:
    static consteval Value valueNamed(std::string_view name) {
        for (const ValueName& known : kValueNames)
            if (known.name == name) return known.value;
        throw "an unknown value in a command template";
    }
};

// The texts one command line is built from: those of the settings, the directories
// asked for where the settings leave them empty, and the answers of the entry.
struct LineValues {
    std::string port;
    std::string speedText;
    std::string bimodemHead;
    std::string receiveDir;
    std::string dszReceiveDir;
    std::string uploadPrefix;
    std::string fileList;
    std::string answer;
};

LineValues lineValuesFrom(const Settings& settings);

// Pure: the pieces joined in order.
std::string buildCommandLine(const Command& command, const LineValues& values);
