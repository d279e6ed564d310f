#include "runtime/Base64.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace talvik2d {

int base64Sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength) {
    unsigned int written = 0;
    unsigned int accumulator = 0;
    int inGroup = 0;
    bool sawEquals = false;
    for (unsigned int i = 0; input && i < inputLength; ++i) {
        if (input[i] == '=') {
            sawEquals = true;
            break;
        }
        int value = base64Sextet(input[i]);
        if (value < 0) continue;
        accumulator = accumulator << 6 | static_cast<unsigned int>(value);
        if (++inGroup == 4) {
            output[written++] = static_cast<unsigned char>(accumulator >> 16);
            output[written++] = static_cast<unsigned char>(accumulator >> 8);
            output[written++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            inGroup = 0;
        }
    }

    int result = 0;
    if (sawEquals) {
        if (inGroup == 1) {
            std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing");
            result = 1;
        } else if (inGroup == 2) {
            output[written++] = static_cast<unsigned char>(accumulator >> 4);
        } else if (inGroup == 3) {
            output[written++] = static_cast<unsigned char>(accumulator >> 10);
            output[written++] = static_cast<unsigned char>(accumulator >> 2);
        }
    }
    if (outputLength) *outputLength = written;
    return result;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (!out) return 0;
    *out = nullptr;
    size_t capacity = static_cast<size_t>(inLength) * 3 / 4 + 1;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer) return 0;

    unsigned int length = 0;
    if (_base64Decode(in, inLength, buffer, &length) != 0) {
        std::printf("Base64Utils: error decoding");
        std::free(buffer);
        return 0;
    }
    // No bytes means no buffer, so a caller that checks the length never leaks one.
    if (length == 0 || length > static_cast<unsigned int>(INT_MAX)) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(length);
}

} // namespace talvik2d
