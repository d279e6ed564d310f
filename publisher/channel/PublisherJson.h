#pragma once

#include <cstdint>
#include <string>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// JSON of the publisher's requests and replies as the engine's Value: objects are maps, arrays vectors,
// numbers integers (when they fit 32 bits) or doubles, texts strings, true/false booleans, null the empty
// Value. Every JSON text of the publisher's code is parsed by parseJson and written by writeJson.

// Parses a whole text whose top level is an object or an array. False (with a reason when asked) on bad
// syntax, invalid UTF-8, a nesting deeper than 200 or an exponent too long to be a real number.
bool parseJson(const std::string& text, Value* out, std::string* reason = nullptr);

// Compact JSON. Quotes, backslashes, control characters, U+2028 and U+2029 are escaped, so the text is also
// a safe script expression; bytes that are not UTF-8 become U+FFFD. Non-finite numbers are written as null.
std::string writeJson(const Value& value);

// Readers of reply members that never throw. A missing member is a null pointer.
const Value* member(const ValueMap& map, const std::string& key);
const Value* member(const Value& object, const std::string& key);
// The platform's text form: texts unchanged, numbers in decimal, booleans "1"/"0", null "<null>",
// a missing member "(null)".
std::string textForm(const Value* value);
// Integer reading: numbers truncated, texts by their leading decimal digits (blanks and a sign allowed),
// booleans 0/1; anything else, or missing, 0.
int64_t integerOf(const Value* value);
// Boolean reading: a number other than 0; a text whose first character after blanks and zeros is one of
// Y y T t 1-9; anything else, or missing, false.
bool booleanOf(const Value* value);
// True when the member is present and is neither null nor an empty text.
bool hasValue(const Value* value);

} // namespace publisher
} // namespace talvik2d
