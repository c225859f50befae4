// A command line as a menu row writes it: fixed text with the values it takes in
// braces, "cmodem /port={port} /rx {receiveDir}", joined with nothing between.
#pragma once
#include "core/settings.h"

#include <string>
#include <string_view>

enum class Value {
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

struct Piece {
    Value value = Value::Fixed;
    std::string_view text; // for Value::Fixed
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

// Parsed while compiling: an unknown name, an unclosed brace or too many pieces
// make the row that holds the template fail to compile.
struct Command {
    Piece pieces[kMaxPieces]{};
    int count = 0;

    constexpr Command() = default;
    consteval Command(const char* text) {
        std::string_view rest(text);
        while (!rest.empty()) {
            if (count == kMaxPieces) throw "too many pieces in a command template";
            if (rest.front() == '}') throw "a closing brace without an opening one";
            if (rest.front() == '{') {
                std::size_t close = rest.find('}');
                if (close == std::string_view::npos) throw "an unclosed brace";
                pieces[count++] = {valueNamed(rest.substr(1, close - 1)), {}};
                rest.remove_prefix(close + 1);
            } else {
                std::size_t end = rest.find_first_of("{}");
                if (end == std::string_view::npos) end = rest.size();
                pieces[count++] = {Value::Fixed, rest.substr(0, end)};
                rest.remove_prefix(end);
            }
        }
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
