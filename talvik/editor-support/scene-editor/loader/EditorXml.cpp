#include "editor-support/scene-editor/loader/EditorXml.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace talvikstudio {

int32_t xmlInt(const char* text) {
    if (!text) return 0;
    // strtol saturates where atoi is undefined; the value is then stored in 32 bits.
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(value)));
}

float narrowToFloat(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

float xmlFloat(const char* text) {
    if (!text) return 0;
    return narrowToFloat(std::strtod(text, nullptr));
}

bool xmlFlag(const char* text) { return text && std::strcmp(text, "True") == 0; }

const char* xmlAttribute(const tinyxml2::XMLElement* element, const char* name, const char* fallback) {
    if (!element) return fallback;
    const char* value = element->Attribute(name);
    return value ? value : fallback;
}

} // namespace talvikstudio
