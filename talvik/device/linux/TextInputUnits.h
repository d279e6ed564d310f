#pragma once

#include <cstddef>
#include <string>

namespace talvik2d {

// UTF-8 text measured and cut the way a native text input counts it: in UTF-16 units, never inside a
// character, so no cut leaves half a surrogate pair or half a UTF-8 sequence behind.
namespace textunits {

// Well-formed UTF-8: no stray continuation, no overlong form, no surrogate, nothing above U+10FFFF.
bool isValidUtf8(const std::string& text);

// UTF-16 units of a valid UTF-8 text (a character from U+10000 up counts two).
size_t utf16Length(const std::string& text);

// The longest run of whole characters from the start whose UTF-16 length is at most units.
std::string prefixOfUtf16Units(const std::string& text, size_t units);

// Bytes of the last character (0 for an empty text).
size_t lastCharacterBytes(const std::string& text);

// Characters (code points) of a valid UTF-8 text.
size_t characterCount(const std::string& text);

} // namespace textunits
} // namespace talvik2d
