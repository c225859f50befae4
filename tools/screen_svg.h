// A picture of a text screen as a terminal shows it, in SVG.
#pragma once
#include <string>
#include <vector>

struct SvgCell {
    std::string text; // one character in UTF-8; " " when empty
    int foreground;   // PC colour 0-15
    int background;   // PC colour 0-7 (0-15 accepted)
};

// Rows of cells, top to bottom. Box-drawing lines and blocks are drawn as shapes, so
// that frames join whatever font the viewer has; other characters are text.
std::string screenSvg(const std::vector<std::vector<SvgCell>>& rows);
