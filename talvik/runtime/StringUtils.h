#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talvik2d {

namespace StringUtils {

// Size of the work buffer of the printf-style formatters; longer output is cut to one byte less.
constexpr size_t kFormatBufferSize = 100 * 1024;

// printf-style formatting; output beyond 102399 characters is cut, and a failed buffer allocation gives "".
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The va_list form shared by the formatters; false (out untouched) when the work buffer cannot be had.
bool formatV(std::string& out, const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));

// Strict conversion; false with the output unchanged when the text is not valid UTF-8.
bool convertUtf8ToUtf16(const std::string& utf8, std::u16string& outUtf16);

// Appends the UTF-8 form of a code point (4 bytes for everything from U+10000 up; no check for
// surrogates, which the caller decides about).
void appendUtf8(uint32_t codePoint, std::string& out);

// Characters in a NUL-terminated UTF-8 text; 0 when it is empty or not entirely valid.
long getCharacterCountInUTF8String(const std::string& utf8);

bool isUnicodeSpace(char16_t ch);
bool isCJKUnicode(char16_t ch);

// An editable UTF-8 text kept as one byte string per character, for text-input fields.
class Utf8CharString {
public:
    Utf8CharString() = default;
    explicit Utf8CharString(const std::string& text) { replace(text); }

    // Becomes the characters of the text; empty when the text is empty or invalid.
    void replace(const std::string& text);
    size_t length() const { return _chars.size(); }
    std::string getAsCharSequence() const;
    bool deleteChar(size_t position);
    // Inserts before position (length appends); invalid text inserts nothing but still succeeds.
    bool insert(size_t position, const std::string& text);

    const std::vector<std::string>& getChars() const { return _chars; }

private:
    std::vector<std::string> _chars;
};

} // namespace StringUtils

// A new[]-allocated, 0-terminated UTF-16 copy of a UTF-8 text (release with delete[]); null for a null or invalid
// text. outLength, when given, receives the number of units before the terminator.
char16_t* zq_utf8_to_utf16(const char* utf8, int* outLength = nullptr);

namespace utils {

// Smallest power of two not below x (0 for x <= 0; wraps to INT32_MIN above 2^30).
int nextPowerOfTwo(int x);
// Text to double keeping at most seven characters after the first decimal point; 0 for null.
double stringToFloat(const char* text);
double currentTimeSeconds();
int64_t currentTimeMillis();

} // namespace utils

} // namespace talvik2d
