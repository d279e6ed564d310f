#pragma once

#include <string>

namespace talvik2d {

class Label;

namespace ui {

// How a title label draws; the title font types of buttons and tab headers have these values.
enum class TitleFontSource { SYSTEM = 0, TTF = 1, BMFONT = 2 };

// Switches the label to the named font: a bitmap font when the name is a file with ".fnt" in it, TrueType for any
// other file, else a system font at the size. Returns the source the label now draws from.
TitleFontSource switchTitleFont(Label* label, const std::string& fontName, float size, TitleFontSource current);
// The size in the label's source; a bitmap font keeps its own (false).
bool resizeTitleFont(Label* label, float size, TitleFontSource source);
// The file or system font name the label draws from.
std::string titleFontName(const Label* label, TitleFontSource source);

} // namespace ui
} // namespace talvik2d
