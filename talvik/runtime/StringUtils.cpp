#include "runtime/StringUtils.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace talvik2d {

namespace {

enum class ConversionResult { OK = 0, SOURCE_EXHAUSTED = 1, TARGET_EXHAUSTED = 2, SOURCE_ILLEGAL = 3 };

int utf8BytesForLeadByte(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    return 6;
}

bool utf8IsLegalSequence(const unsigned char* bytes, int length) {
    if (length < 1 || length > 4) return false;
    const unsigned char lead = bytes[0];
    if ((lead >= 0x80 && lead <= 0xC1) || lead >= 0xF5) return false;
    for (int i = 1; i < length; ++i)
        if (bytes[i] < 0x80 || bytes[i] > 0xBF) return false;
    if (length >= 2) {
        // Overlong forms, surrogates and values above U+10FFFF show in the second byte.
        const unsigned char second = bytes[1];
        if (lead == 0xE0 && second < 0xA0) return false;
        if (lead == 0xED && second > 0x9F) return false;
        if (lead == 0xF0 && second < 0x90) return false;
        if (lead == 0xF4 && second > 0x8F) return false;
    }
    return true;
}

long utf8CountCharacters(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    long count = 0;
    while (*p) {
        const int length = utf8BytesForLeadByte(*p);
        for (int i = 1; i < length; ++i)
            if (p[i] == 0) return 0;
        if (!utf8IsLegalSequence(p, length)) return 0;
        p += length;
        ++count;
    }
    return count;
}

uint32_t utf8Decode(const unsigned char* bytes, int length) {
    static const unsigned char leadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t value = bytes[0] & leadMask[length];
    for (int i = 1; i < length; ++i) value = (value << 6) | (bytes[i] & 0x3Fu);
    return value;
}

// Converts [*source, end) into [*target, targetEnd); both positions are left where conversion stopped.
ConversionResult utf8ToUtf16Units(const unsigned char** source, const unsigned char* end, char16_t** target,
                                  char16_t* targetEnd, bool strict) {
    const unsigned char* src = *source;
    char16_t* dst = *target;
    ConversionResult result = ConversionResult::OK;
    while (src < end) {
        const int length = utf8BytesForLeadByte(*src);
        if (end - src < length) {
            result = ConversionResult::SOURCE_EXHAUSTED;
            break;
        }
        if (!utf8IsLegalSequence(src, length)) {
            result = ConversionResult::SOURCE_ILLEGAL;
            break;
        }
        const uint32_t value = utf8Decode(src, length);
        if (dst >= targetEnd) {
            result = ConversionResult::TARGET_EXHAUSTED;
            break;
        }
        if (value <= 0xFFFF && (value < 0xD800 || value > 0xDFFF)) {
            *dst++ = static_cast<char16_t>(value);
        } else if (value >= 0x10000 && value <= 0x10FFFF) {
            if (targetEnd - dst < 2) {
                result = ConversionResult::TARGET_EXHAUSTED;
                break;
            }
            *dst++ = static_cast<char16_t>(((value - 0x10000) >> 10) + 0xD800);
            *dst++ = static_cast<char16_t>((value & 0x3FF) | 0xDC00);
        } else if (strict) {
            result = ConversionResult::SOURCE_ILLEGAL;
            break;
        } else {
            *dst++ = 0xFFFD;
        }
        src += length;
    }
    *source = src;
    *target = dst;
    return result;
}

} // namespace

namespace StringUtils {

void appendUtf8(uint32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool formatV(std::string& out, const char* fmt, va_list args) {
    // Most texts are short: a stack buffer first spares the allocator a 100 KB block (and the heap's top its
    // growing and trimming) on every call.
    char small[256];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, fmt, args);
    if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
        va_end(again);
        out = small;
        return true;
    }
    char* buffer = static_cast<char*>(std::malloc(kFormatBufferSize));
    if (!buffer) {
        va_end(again);
        return false;
    }
    std::vsnprintf(buffer, kFormatBufferSize, fmt, again);
    va_end(again);
    out = buffer;
    std::free(buffer);
    return true;
}

std::string format(const char* fmt, ...) {
    std::string result;
    va_list args;
    va_start(args, fmt);
    formatV(result, fmt, args);
    va_end(args);
    return result;
}

bool convertUtf8ToUtf16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    // Every UTF-8 sequence yields at most as many units as it has bytes, so this never runs out.
    std::u16string work(utf8.size() * 2, u'\0');
    const auto* src = reinterpret_cast<const unsigned char*>(utf8.data());
    char16_t* dst = &work[0];
    if (utf8ToUtf16Units(&src, src + utf8.size(), &dst, dst + work.size(), true) != ConversionResult::OK) return false;
    work.resize(static_cast<size_t>(dst - work.data()));
    outUtf16 = std::move(work);
    return true;
}

long getCharacterCountInUTF8String(const std::string& utf8) { return utf8CountCharacters(utf8.c_str()); }

bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x9FBF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F);
}

namespace {
// The characters of a text, or nothing when it is empty or invalid.
std::vector<std::string> splitCharacters(const std::string& text) {
    std::vector<std::string> chars;
    const long count = utf8CountCharacters(text.c_str());
    if (count == 0) return chars;
    chars.reserve(static_cast<size_t>(count));
    const char* p = text.c_str();
    for (long i = 0; i < count; ++i) {
        const int length = utf8BytesForLeadByte(static_cast<unsigned char>(*p));
        chars.emplace_back(p, static_cast<size_t>(length));
        p += length;
    }
    return chars;
}
} // namespace

void Utf8CharString::replace(const std::string& text) { _chars = splitCharacters(text); }

std::string Utf8CharString::getAsCharSequence() const {
    std::string joined;
    for (const std::string& ch : _chars) joined += ch;
    return joined;
}

bool Utf8CharString::deleteChar(size_t position) {
    if (position >= _chars.size()) return false;
    _chars.erase(_chars.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

bool Utf8CharString::insert(size_t position, const std::string& text) {
    if (position > _chars.size()) return false;
    std::vector<std::string> added = splitCharacters(text);
    _chars.insert(_chars.begin() + static_cast<std::ptrdiff_t>(position), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    return true;
}

} // namespace StringUtils

char16_t* zq_utf8_to_utf16(const char* utf8, int* outLength) {
    if (!utf8) return nullptr;
    std::u16string converted;
    if (!StringUtils::convertUtf8ToUtf16(utf8, converted)) return nullptr;
    auto* units = new (std::nothrow) char16_t[converted.size() + 1];
    if (!units) return nullptr;
    std::memcpy(units, converted.data(), converted.size() * sizeof(char16_t));
    units[converted.size()] = 0;
    if (outLength) *outLength = static_cast<int>(converted.size());
    return units;
}

namespace utils {

int nextPowerOfTwo(int x) {
    // Unsigned steps where the signed ones would overflow; the shifts stay arithmetic.
    auto v = static_cast<int32_t>(static_cast<uint32_t>(x) - 1u);
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
}

double stringToFloat(const char* text) {
    if (!text) return 0.0;
    char buffer[257] = {};
    std::strncpy(buffer, text, 256);
    // Keep seven characters after the point so the result does not depend on digits a float cannot hold.
    const char* point = static_cast<const char*>(std::memchr(buffer, '.', 248));
    if (point) buffer[(point - buffer) + 8] = '\0';
    return std::strtod(buffer, nullptr);
}

double currentTimeSeconds() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

int64_t currentTimeMillis() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

} // namespace utils

} // namespace talvik2d
