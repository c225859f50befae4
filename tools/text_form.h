// The text form of a screen, typed by "TYPE" when screens are shown as text: UTF-8
// with SGR colours. Rows end in CR LF except the last, so that 25 full rows typed onto a
// cleared 80x25 terminal fill it without scrolling; each row ends in SGR 0, so that
// nothing typed after it takes the screen's colours.
#pragma once
#include "tools/screen_page.h"

std::string textForm(const Page& page);
