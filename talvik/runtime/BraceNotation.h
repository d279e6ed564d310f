#pragma once

#include <string>
#include <vector>

#include "runtime/Rect.h"
#include "runtime/Size.h"
#include "runtime/Vec2.h"

namespace talvik2d {

// Readers of the brace notation that property lists use for points, sizes and rectangles:
// "{x,y}", "{w,h}" and "{{x,y},{w,h}}". Rejected text gives the zero value.

// Splits the first brace group into its two comma-separated texts (not trimmed). False, with items
// cleared, unless there are exactly two non-empty pieces and no nested brace.
bool splitBracedComponents(const std::string& text, std::vector<std::string>& items);

Vec2 parsePointString(const std::string& text);
Size parseSizeString(const std::string& text);
Rect parseRectString(const std::string& text);

} // namespace talvik2d
