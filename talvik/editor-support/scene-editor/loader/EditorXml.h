#pragma once

#include <cstdint>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace talvikstudio {

// Attribute texts as the editor's own reader takes them: the leading numeric part counts, text without
// one gives 0; a flag is true exactly for "True".
int32_t xmlInt(const char* text);
float xmlFloat(const char* text);
bool xmlFlag(const char* text);
// The attribute's text, or the fallback when the element has no such attribute.
const char* xmlAttribute(const tinyxml2::XMLElement* element, const char* name, const char* fallback = nullptr);

// A double narrowed the way the hardware rounds, without the undefined cast for values past float's range.
float narrowToFloat(double value);

} // namespace talvikstudio
