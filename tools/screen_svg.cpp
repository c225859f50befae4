/*
 * Draws rows of character cells as one SVG text. Backgrounds and block elements become rectangles,
 * box-drawing characters become stroked lines worked out from their arms, and other characters
 * become text elements with a position per cell. screenSvg sorts the cells into these kinds,
 * collects every kind in a string of its own, and joins the strings at the end, because SVG paints
 * in document order: black base, backgrounds, blocks, lines, text. Lines and blocks are drawn
 * instead of set in a font so that they meet at the cell edges.
 */
#include "tools/screen_svg.h"

#include <cstdio>
#include <map>

namespace {

// Indexed by colour number, in the same order as the names in screen_colours.cpp: 6 is brown, 7
// light grey.
constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// In SVG user units. The baseline is measured down from the top of a cell; the height is twice the
// width, as the block and line geometry derives from these two.
constexpr double kCellWidth = 10, kCellHeight = 20, kFontSize = 16.5, kBaseline = 15;
constexpr double kMargin = 12;
constexpr double kStroke = 1.6; // a single line
constexpr double kGap = 2.4;    // half the distance between the lines of a double line

// The arms of a box-drawing character: 0 none, 1 single, 2 double.
struct Arms {
    // Weights of the arms from the centre of the cell to its edges.
    int left, right, up, down;
};

// Fills `arms` and returns true for a character in the table; for any other it leaves `arms` as it
// was, so the caller must not read it then.
bool boxArms(char32_t c, Arms& arms) {
    static const std::map<char32_t, Arms> table = {
        {0x2500, {1, 1, 0, 0}}, {0x2502, {0, 0, 1, 1}}, {0x250C, {0, 1, 0, 1}},
        {0x2510, {1, 0, 0, 1}}, {0x2514, {0, 1, 1, 0}}, {0x2518, {1, 0, 1, 0}},
        {0x251C, {0, 1, 1, 1}}, {0x2524, {1, 0, 1, 1}}, {0x252C, {1, 1, 0, 1}},
        {0x2534, {1, 1, 1, 0}}, {0x253C, {1, 1, 1, 1}}, {0x2550, {2, 2, 0, 0}},
        {0x2551, {0, 0, 2, 2}}, {0x2552, {0, 2, 0, 1}}, {0x2553, {0, 1, 0, 2}},
        {0x2554, {0, 2, 0, 2}}, {0x2555, {2, 0, 0, 1}}, {0x2556, {1, 0, 0, 2}},
        {0x2557, {2, 0, 0, 2}}, {0x2558, {0, 2, 1, 0}}, {0x2559, {0, 1, 2, 0}},
        {0x255A, {0, 2, 2, 0}}, {0x255B, {2, 0, 1, 0}}, {0x255C, {1, 0, 2, 0}},
        {0x255D, {2, 0, 2, 0}}, {0x255E, {0, 2, 1, 1}}, {0x255F, {0, 1, 2, 2}},
        {0x2560, {0, 2, 2, 2}}, {0x2561, {2, 0, 1, 1}}, {0x2562, {1, 0, 2, 2}},
        {0x2563, {2, 0, 2, 2}}, {0x2564, {2, 2, 0, 1}}, {0x2565, {1, 1, 0, 2}},
        {0x2566, {2, 2, 0, 2}}, {0x2567, {2, 2, 1, 0}}, {0x2568, {1, 1, 2, 0}},
        {0x2569, {2, 2, 2, 0}}, {0x256A, {2, 2, 1, 1}}, {0x256B, {1, 1, 2, 2}},
        {0x256C, {2, 2, 2, 2}},
    };
    auto found = table.find(c);
    if (found == table.end()) return false;
    arms = found->second;
    return true;
}

// How far a perpendicular arm's lines lie from the centre: 2.4 for a double one, 0 for a single or
// missing one.
double half(int weight) {
    return weight == 2 ? kGap : 0;
}

// Writes up to two decimals without trailing zeros: 22.00 becomes "22", 16.50 becomes "16.5". The
// format always puts in a point, which stops the loop, so 100.00 gives "100" and not "1".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Segments of one arm, in cell coordinates along its axis: the arm runs from the
// centre (0) to the edge (`edge`, signed); `across` are the two perpendicular arms,
// `opposite` the arm on the other side of the centre.
struct Segment {
    // `from` is the end near the centre. It may be on the other side of it when a line has to
    // reach the far line of a double arm.
    double from, to, offset; // along the axis, and the distance of the line from it
};

// Decides where the lines of one arm begin near the centre, so that they join the other arms
// without gaps or overshoot. Weight 0 gives no segments. The sign of `edge` tells the direction,
// so the same rules serve all four arms.
std::vector<Segment> armSegments(int weight, double edge, int opposite, int sideA, int sideB) {
    double toward = edge > 0 ? 1 : -1;
    std::vector<Segment> segments;
    if (weight == 1) {
        // A single line meets its opposite arm in the centre. Without one, it starts at the nearer
        // line of a double arm that runs past on both sides (U+255F: from 2.4 to 5). At a corner
        // it goes on to the farther line (U+2553: from -2.4 to 5), which closes the corner.
        double stop = 0;
        if (opposite)
            stop = 0;
        else if (sideA && sideB)
            stop = toward * half(std::max(sideA, sideB));
        else if (sideA || sideB)
            stop = -toward * half(sideA ? sideA : sideB);
        segments.push_back({stop, edge, 0});
    } else if (weight == 2) {
        // The line on side A lies at -kGap, the one on side B at +kGap.
        for (auto [offset, near, far] : {std::tuple{-kGap, sideA, sideB}, {kGap, sideB, sideA}}) {
            // The two lines of a double arm end differently. For the right arm of U+2554, which
            // also has a double arm down, the upper line has no neighbour on its side and starts
            // at -2.4, forming the outer corner. The lower line has one and starts at 2.4, forming
            // the inner corner. With no near arm but an opposite one, the line runs to the centre
            // and continues straight there.
            double stop;
            if (near)
                stop = toward * half(near);
            else if (opposite)
                stop = 0;
            else
                stop = -toward * half(far);
            segments.push_back({stop, edge, offset});
        }
    }
    return segments;
}

// Gives path data for one cell whose top left corner is x, y. Segments run along an arm's axis, so
// the horizontal arms use the offset as y and the vertical ones as x. The side arguments must keep
// their order, up before down and left before right, since side A is the negative offset.
std::string boxPath(const Arms& a, double x, double y) {
    double cx = x + kCellWidth / 2, cy = y + kCellHeight / 2;
    std::string d;
    auto line = [&](double x1, double y1, double x2, double y2) {
        d += "M" + number(x1) + " " + number(y1) + "L" + number(x2) + " " + number(y2);
    };
    // Horizontal arms: side A is up, side B down.
    for (const Segment& s : armSegments(a.right, kCellWidth / 2, a.left, a.up, a.down))
        line(cx + s.from, cy + s.offset, cx + s.to, cy + s.offset);
    for (const Segment& s : armSegments(a.left, -kCellWidth / 2, a.right, a.up, a.down))
        line(cx + s.from, cy + s.offset, cx + s.to, cy + s.offset);
    // Vertical arms: side A is left, side B right.
    for (const Segment& s : armSegments(a.down, kCellHeight / 2, a.up, a.left, a.right))
        line(cx + s.offset, cy + s.from, cx + s.offset, cy + s.to);
    for (const Segment& s : armSegments(a.up, -kCellHeight / 2, a.down, a.left, a.right))
        line(cx + s.offset, cy + s.from, cx + s.offset, cy + s.to);
    return d;
}

// Decodes the first character of a UTF-8 string, without checking that the bytes are well formed.
// E2 94 80 gives 2 << 12 | 0x14 << 6 | 0 = 0x2500. An empty string gives 0.
char32_t codePoint(const std::string& s) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty()) return 0;
    if (b(0) < 0x80) return b(0);
    if (b(0) >= 0xE0 && s.size() >= 3)
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    if (s.size() >= 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    return 0;
}

// Covers what element content needs. Quotes are left as they are, so the result is not meant for
// attribute values.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// `colour` indexes the palette directly, so callers mask it to 0-15 first. The opacity is written
// only when it is below 1.
std::string rect(double x, double y, double w, double h, int colour, double opacity = 1) {
    std::string r = "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) +
                    "\" height=\"" + number(h) + "\" fill=\"" + kPalette[colour] + "\"";
    if (opacity < 1) r += " fill-opacity=\"" + number(opacity) + "\"";
    return r + "/>\n";
}

// Block elements and shades; false for any other character.
bool block(char32_t c, double x, double y, int colour, std::string& out) {
    // Shades are full rectangles at 25, 50 or 75 per cent opacity, so the background painted
    // before them shows through in the right share.
    double w = kCellWidth, h = kCellHeight;
    switch (c) {
    case 0x2588: out += rect(x, y, w, h, colour); return true;
    case 0x2580: out += rect(x, y, w, h / 2, colour); return true;
    case 0x2584: out += rect(x, y + h / 2, w, h / 2, colour); return true;
    case 0x258C: out += rect(x, y, w / 2, h, colour); return true;
    case 0x2590: out += rect(x + w / 2, y, w / 2, h, colour); return true;
    case 0x2591: out += rect(x, y, w, h, colour, 0.25); return true;
    case 0x2592: out += rect(x, y, w, h, colour, 0.5); return true;
    case 0x2593: out += rect(x, y, w, h, colour, 0.75); return true;
    default: return false;
    }
}

} // namespace

std::string screenSvg(const std::vector<std::vector<SvgCell>>& rows) {
    // Rows may differ in length; the longest one sets the width. 80 by 25 cells give 2 * 12 + 800
    // = 824 by 2 * 12 + 500 = 524.
    std::size_t columns = 0;
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    double width = 2 * kMargin + kCellWidth * static_cast<double>(columns);
    double height = 2 * kMargin + kCellHeight * static_cast<double>(rows.size());
    std::string backgrounds, shapes, texts;
    std::map<int, std::string> paths; // box-drawing lines by colour
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double y = kMargin + kCellHeight * static_cast<double>(r);
        const auto& row = rows[r];
        // Backgrounds have a pass of their own because their runs go on across changes of
        // character and foreground. Colour 0 needs no rectangle: the base is black already.
        for (std::size_t c = 0; c < row.size();) {
            // A run of one background colour.
            std::size_t end = c;
            while (end < row.size() && row[end].background == row[c].background)
                ++end;
            if (row[c].background != 0)
                backgrounds += rect(kMargin + kCellWidth * static_cast<double>(c), y,
                                    kCellWidth * static_cast<double>(end - c), kCellHeight,
                                    row[c].background & 15);
            c = end;
        }
        for (std::size_t c = 0; c < row.size();) {
            double x = kMargin + kCellWidth * static_cast<double>(c);
            const SvgCell& cell = row[c];
            char32_t cp = codePoint(cell.text);
            Arms arms;
            // Blank, no-break space and figure space have no ink, and their background was handled
            // above.
            if (cell.text == " " || cp == 0xA0 || cp == 0x2007) {
                ++c;
                continue;
            }
            if (boxArms(cp, arms)) {
                // Collected over the whole screen, so there is one path element per colour however
                // many cells use it.
                paths[cell.foreground & 15] += boxPath(arms, x, y);
                ++c;
                continue;
            }
            if (block(cp, x, y, cell.foreground & 15, shapes)) {
                ++c;
                continue;
            }
            // A run of text in one colour, each character placed in its own cell.
            std::string run, xs;
            std::size_t end = c;
            while (end < row.size() && row[end].foreground == cell.foreground &&
                   row[end].text != " ") {
                char32_t next = codePoint(row[end].text);
                if (boxArms(next, arms) || next == 0xA0 || next == 0x2007 ||
                    (next >= 0x2580 && next <= 0x2593))
                    break;
                run += row[end].text;
                // One x per cell, so the characters stay on the grid whatever the font's own
                // width. Text in columns 3 and 4, counted from 0, gets "42 52". This relies on a
                // cell holding a single character, as the list is matched to characters in order.
                xs += (xs.empty() ? "" : " ") +
                      number(kMargin + kCellWidth * static_cast<double>(end));
                ++end;
            }
            // Escaped after the run is complete. An entity such as &amp; counts as one character
            // in SVG, so the list of positions still fits.
            texts += "<text x=\"" + xs + "\" y=\"" + number(y + kBaseline) + "\" fill=\"" +
                     kPalette[cell.foreground & 15] + "\">" + escaped(run) + "</text>\n";
            c = end;
        }
    }
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) +
                      "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) + " " +
                      number(height) + "\">\n";
    svg += "<rect width=\"" + number(width) + "\" height=\"" + number(height) +
           "\" rx=\"8\" fill=\"#000000\"/>\n";
    // Cells of one colour side by side must not show seams between them.
    svg += "<g shape-rendering=\"crispEdges\">\n" + backgrounds + shapes + "</g>\n";
    // The square caps lengthen a line by half its stroke, 0.8, at both ends, which fills the
    // corners and lets lines of neighbouring cells overlap.
    for (const auto& [colour, d] : paths)
        svg += "<path d=\"" + d + "\" stroke=\"" + kPalette[colour] + "\" stroke-width=\"" +
               number(kStroke) + "\" stroke-linecap=\"square\" fill=\"none\"/>\n";
    svg += "<g font-family=\"'DejaVu Sans Mono', Menlo, Consolas, 'Liberation Mono', monospace\" "
           "font-size=\"" +
           number(kFontSize) + "\" xml:space=\"preserve\">\n" + texts + "</g>\n</svg>\n";
    return svg;
}
