// kscreen: makes kestra's screen files from a text and a colour description, and shows
// screen files as text.
#include "tools/screen_colours.h"
#include "tools/screen_image.h"
#include "tools/screen_text.h"
#include "tools/text_form.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Printed word for word, by usage() on standard error and by --help on standard output. It
// restates limits that the parsers enforce, such as 25 rows, 80 columns and backgrounds 0-7, so a
// change there needs one here too.
constexpr const char* kUsage = R"(Usage:
  kscreen [--image IMAGE] [--text TEXTFORM] SCREEN.txt [COLOURS]
      Make a screen. SCREEN.txt holds up to 25 lines of up to 80 characters in UTF-8;
      every character needs a code page 437 form (box drawing, blocks, shades, accented
      letters, Greek, the PC's symbols). COLOURS describes the colours of the cells;
      without it the screen is light grey on black.
      --image writes the screen file: 0xFD, segment B800, offset 0, length 4000, then
              character and attribute of each cell, row by row.
      --text  writes the text form that "TYPE" shows when screenStyle is "1": UTF-8
              with colour sequences, CR LF between rows, none after the last.
  kscreen --show [--plain] IMAGE
      Print a screen file as kestra shows it on a cleared screen, in colour; with
      --plain, its characters only, as SCREEN.txt would hold them. Anything unusual in
      the header is reported on standard error.
  kscreen --source IMAGE SCREEN.txt COLOURS
      Write a screen file back as a text and a colour description to edit.

Colour description: above a line "grid", a legend, one key per line:
      default = lightgrey on black
      T = yellow on blue
      * = white on red blink
  A key is one printable character other than a blank and "#" ("#" starts a comment).
  Colours: black blue green cyan red magenta brown lightgrey darkgrey lightblue
  lightgreen lightcyan lightred lightmagenta yellow white, or 0-15; a background is
  one of the first eight (0-7). Below "grid", up to 25 lines of up to 80 keys, one per
  cell of the text above them; a blank, a short line or a missing line is "default".
)";

// Binary mode hands over the bytes as stored, CR LF included. A file that can't be opened gives no
// value, while an empty one gives an empty string, so callers can tell the two apart.
std::optional<std::string> readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what the stream still buffers, so the test below also catches a disk that
    // fills up at the last moment. Testing before the close would miss that.
    out.close();
    if (!out) {
        std::cerr << "kscreen: can't write " << name << "\n";
        return false;
    }
    return true;
}

// Returns the exit status 1, so that a caller can print the reason and leave in one statement.
int fail(const std::string& message) {
    std::cerr << "kscreen: " << message << "\n";
    return 1;
}

int report(const std::string& file, const Problem& problem) {
    std::string place = file;
    if (problem.line > 0) {
        place += ", line " + std::to_string(problem.line);
        if (problem.column > 0) place += ", column " + std::to_string(problem.column);
    }
    return fail(place + ": " + problem.message);
}

// Status 2 marks a wrong command line, apart from the 1 that fail() gives for files and their
// contents.
int usage() {
    std::cerr << kUsage;
    return 2;
}

// Prints its own messages, so callers just return 1 when no page comes back. Notes are warnings:
// they are printed even when a problem follows, and alone they don't stop the load.
std::optional<Page> loadImage(const std::string& name) {
    std::optional<std::string> bytes = readFile(name);
    if (!bytes) {
        fail("can't read " + name);
        return std::nullopt;
    }
    ImageRead read = readImage(*bytes);
    for (const std::string& note : read.notes)
        std::cerr << "kscreen: " << name << ": " << note << "\n";
    if (!read.problem.empty()) {
        fail(name + ": " + read.problem + " (kestra stops with \"Bad file mode\")");
        return std::nullopt;
    }
    return read.page;
}

int show(const std::vector<std::string>& args) {
    bool plain = args.size() == 2 && args[0] == "--plain";
    if (args.size() != 1 && !plain) return usage();
    std::optional<Page> page = loadImage(args.back());
    if (!page) return 1;
    // The text form ends without a line break after its last row, so one is added here to put the
    // shell's prompt on a new line. The plain text is printed as it comes.
    std::cout << (plain ? plainText(*page) : textForm(*page) + "\n");
    return 0;
}

int source(const std::vector<std::string>& args) {
    if (args.size() != 3) return usage();
    std::optional<Page> page = loadImage(args[0]);
    if (!page) return 1;
    // Described before anything is written: an image with too many colour pairs leaves both output
    // files untouched.
    std::optional<std::string> colours = describeColours(*page);
    if (!colours) return fail(args[0] + ": too many colour pairs for one description");
    // The && stops at the first failure, so the colours are not written when the text could not
    // be.
    return writeFile(args[1], plainText(*page)) && writeFile(args[2], *colours) ? 0 : 1;
}

int compile(const std::vector<std::string>& args) {
    std::string imageName, textName;
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option in last place has no value to take; it fails both tests and reaches the "-"
        // test below, which shows the usage. A repeated option keeps its last value.
        if (args[i] == "--image" && i + 1 < args.size())
            imageName = args[++i];
        else if (args[i] == "--text" && i + 1 < args.size())
            textName = args[++i];
        else if (args[i].starts_with("-"))
            return usage();
        else
            sources.push_back(args[i]);
    }
    if (sources.empty() || sources.size() > 2) return usage();
    // Starts with light grey blanks in every cell. The text and then the colours are laid over
    // this one page, so without COLOURS the attributes stay 0x07.
    Page page = blankPage();
    std::optional<std::string> text = readFile(sources[0]);
    if (!text) return fail("can't read " + sources[0]);
    if (std::optional<Problem> problem = placeText(*text, page))
        return report(sources[0], *problem);
    if (sources.size() == 2) {
        std::optional<std::string> colours = readFile(sources[1]);
        if (!colours) return fail("can't read " + sources[1]);
        if (std::optional<Problem> problem = placeColours(*colours, page))
            return report(sources[1], *problem);
    }
    // Both sources have been accepted by now, so a fault in either leaves earlier output files
    // alone. With neither option given, the run just checks the sources and returns 0.
    if (!imageName.empty() && !writeFile(imageName, imageFile(page))) return 1;
    if (!textName.empty() && !writeFile(textName, textForm(page))) return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    // A mode counts only as the first argument and gets the arguments after it. Anywhere else
    // "--show" reaches compile(), which takes it for an unknown option unless it follows --image
    // or --text as their value.
    if (args[0] == "--show") return show({args.begin() + 1, args.end()});
    if (args[0] == "--source") return source({args.begin() + 1, args.end()});
    return compile(args);
}
