#include "device/linux/TextInputUnits.h"

#include <cstdint>

namespace talvik2d {
namespace textunits {

namespace {

// The length of the sequence a lead byte starts (0 for a byte that starts none).
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

bool isValidUtf8(const std::string& text) {
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t n = sequenceLength(lead);
        if (n == 0 || i + n > size) return false;
        uint32_t cp = n == 1 ? lead : n == 2 ? (lead & 0x1Fu) : n == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
        for (size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if (!isContinuation(b)) return false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        i += n;
    }
    return true;
}

size_t utf16Length(const std::string& text) {
    size_t units = 0;
    for (unsigned char byte : text) {
        if (isContinuation(byte)) continue;
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string prefixOfUtf16Units(const std::string& text, size_t units) {
    size_t used = 0;
    size_t i = 0;
    const size_t size = text.size();
    while (i < size) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t width = lead >= 0xF0 ? 2 : 1;
        if (used + width > units) break;
        size_t n = sequenceLength(lead);
        if (n == 0) n = 1;
        if (i + n > size) break;
        used += width;
        i += n;
    }
    return text.substr(0, i);
}

size_t lastCharacterBytes(const std::string& text) {
    size_t k = 0;
    while (k < text.size()) {
        ++k;
        if (!isContinuation(static_cast<unsigned char>(text[text.size() - k]))) break;
    }
    return k;
}

size_t characterCount(const std::string& text) {
    size_t count = 0;
    for (unsigned char byte : text)
        if (!isContinuation(byte)) ++count;
    return count;
}

} // namespace textunits
} // namespace talvik2d
