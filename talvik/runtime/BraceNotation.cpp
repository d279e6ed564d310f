#include "runtime/BraceNotation.h"

#include "runtime/StringUtils.h"

namespace talvik2d {

namespace {

float toFloat(const std::string& text) { return static_cast<float>(utils::stringToFloat(text.c_str())); }

// The two numbers of one brace group.
bool parsePair(const std::string& text, float* first, float* second) {
    std::vector<std::string> items;
    if (!splitBracedComponents(text, items)) return false;
    *first = toFloat(items[0]);
    *second = toFloat(items[1]);
    return true;
}

} // namespace

bool splitBracedComponents(const std::string& text, std::vector<std::string>& items) {
    items.clear();
    if (text.empty()) return false;

    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;

    const std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) return false;

    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            items.push_back(inner.substr(start));
            break;
        }
        items.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }

    if (items.size() != 2 || items[0].empty() || items[1].empty()) {
        items.clear();
        return false;
    }
    return true;
}

Vec2 parsePointString(const std::string& text) {
    Vec2 point;
    float x, y;
    if (parsePair(text, &x, &y)) point.set(x, y);
    return point;
}

Size parseSizeString(const std::string& text) {
    Size size = Size::ZERO;
    float w, h;
    if (parsePair(text, &w, &h)) size.setSize(w, h);
    return size;
}

Rect parseRectString(const std::string& text) {
    Rect rect = Rect::ZERO;
    if (text.empty()) return rect;

    // From the first opening brace to the third closing one: "{x,y},{w,h}" in between.
    const size_t open = text.find('{');
    size_t close = text.find('}');
    for (int i = 0; i < 2 && close != std::string::npos; ++i) close = text.find('}', close + 1);
    if (open == std::string::npos || close == std::string::npos || close < open) return rect;
    const std::string content = text.substr(open + 1, close - open - 1);

    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return rect;
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) return rect;

    float x, y, w, h;
    if (!parsePair(content.substr(0, comma), &x, &y) || !parsePair(content.substr(comma + 1), &w, &h)) return rect;
    rect.setRect(x, y, w, h);
    return rect;
}

} // namespace talvik2d
