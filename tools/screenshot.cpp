// kestra_screenshot: starts kestra in a pseudo-terminal on a copy of the given screens
// and settings, presses the given keys, and writes the screen it shows as SVG.
//
//     kestra_screenshot SCREENS_DIR PARAM_DAT OUT.svg [KEY...]
#include "harness.h"
#include "tools/screen_svg.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 25, kColumns = 80;

// Takes text in the bottom row as the sign that painting has reached the end of the screen.
bool screenPainted(const Term& t) {
    return !t.row(kRows - 1).empty();
}

std::vector<std::vector<SvgCell>> cells(const Term& t) {
    std::vector<std::vector<SvgCell>> rows;
    for (int r = 0; r < kRows; ++r) {
        std::vector<SvgCell> row;
        for (int c = 0; c < kColumns; ++c) {
            Cell cell = t.cell(r, c);
            // A negative colour stands for the terminal's default, drawn as 7 on 0. This comes
            // before the swap, so a reversed default cell becomes 0 on 7.
            int fg = cell.foreground < 0 ? 7 : cell.foreground;
            int bg = cell.background < 0 ? 0 : cell.background;
            if (cell.reverse) std::swap(fg, bg);
            row.push_back({cell.text, fg, bg});
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: kestra_screenshot SCREENS_DIR PARAM_DAT OUT.svg [KEY...]\n";
        return 2;
    }
    // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards holds
    // the real name.
    std::string pattern = (fs::temp_directory_path() / "kestra-screenshot-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::cerr << "kestra_screenshot: can't make a scratch directory\n";
        return 1;
    }
    fs::path dir = pattern;
    for (const auto& entry : fs::directory_iterator(argv[1]))
        fs::copy_file(entry.path(), dir / entry.path().filename());
    // SCREENS_DIR must not hold its own param.dat: copy_file throws when the target exists.
    fs::copy_file(argv[2], dir / "param.dat");

    int status = 0;
    {
        // The enclosing block destroys the terminal before its working directory is removed.
        TermOptions options;
        options.argv = {KESTRA_PATH};
        options.directory = dir.string();
        options.columns = kColumns;
        options.rows = kRows;
        Term t(options);
        bool shown = t.waitUntil([&] { return screenPainted(t); });
        for (int i = 4; shown && i < argc; ++i) {
            // The old screen already counts as painted, so the wait below also needs the text to
            // differ from this copy. A key that changes no text is not taken as answered, and a
            // failed wait keeps the remaining keys from being sent.
            std::string before = t.text();
            // Not while a command is still typing a screen: the terminal would echo.
            shown = t.waitForRawMode();
            if (shown) {
                t.sendKeys(argv[i]);
                shown = t.waitUntil([&] { return t.text() != before && screenPainted(t); });
            }
        }
        if (!shown) {
            std::cerr << "kestra_screenshot: no full screen appeared\n" << t.describe();
            status = 1;
        } else {
            std::ofstream(argv[3], std::ios::binary) << screenSvg(cells(t));
        }
        // Reached after success and failure alike, so that the program can end before its
        // directory goes.
        t.waitForRawMode();
        t.sendKeys("\x1b");
        t.waitForExit();
    }
    fs::remove_all(dir);
    return status;
}
