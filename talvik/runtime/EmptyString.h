#pragma once

#include <string>

namespace talvik2d {

// One shared empty text, for interfaces that return a text by reference and have none to give.
extern const std::string EMPTY_STRING;

} // namespace talvik2d
