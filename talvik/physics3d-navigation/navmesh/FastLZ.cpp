#include "physics3d-navigation/navmesh/FastLZ.h"

#include <cstdint>
#include <cstring>

namespace talvik2d {
namespace fastlz {

namespace {

constexpr int kMaxLiteralRun = 32;
constexpr uint32_t kMaxDistance = 8191;                    // a match's 13-bit distance (plus one)
constexpr uint32_t kMaxFarDistance = 65535 + kMaxDistance; // level 2's 16-bit extension
constexpr int kMaxLevel1Match = 264;                       // 9 + 255
constexpr int kHashBits = 13;

uint32_t read3(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

uint32_t hash3(const unsigned char* p) { return (read3(p) * 2654435761u) >> (32 - kHashBits); }

// Appends pending literals as runs of at most 32; false when they do not fit.
bool flushLiterals(const unsigned char* from, int count, unsigned char*& op, const unsigned char* limit) {
    while (count > 0) {
        const int run = count < kMaxLiteralRun ? count : kMaxLiteralRun;
        if (limit - op < run + 1) return false;
        *op++ = static_cast<unsigned char>(run - 1);
        std::memcpy(op, from, static_cast<size_t>(run));
        op += run;
        from += run;
        count -= run;
    }
    return true;
}

// A match of length (3..264) at distance - 1 (0..8191), as level 1 writes it.
bool emitMatch(int length, uint32_t distance, unsigned char*& op, const unsigned char* limit) {
    const int coded = length - 2;
    if (coded < 7) {
        if (limit - op < 2) return false;
        *op++ = static_cast<unsigned char>((coded << 5) | (distance >> 8));
    } else {
        if (limit - op < 3) return false;
        *op++ = static_cast<unsigned char>((7 << 5) | (distance >> 8));
        *op++ = static_cast<unsigned char>(coded - 7);
    }
    *op++ = static_cast<unsigned char>(distance & 255);
    return true;
}

} // namespace

int compress(const unsigned char* input, int length, unsigned char* output, int capacity) {
    if (length <= 0) return 0;
    if (!input || !output || capacity <= 0) return -1;
    unsigned char* op = output;
    const unsigned char* const limit = output + capacity;
    int table[1 << kHashBits];
    for (int& entry : table) entry = -1;
    int anchor = 0; // first literal not yet written
    int ip = 0;
    // The first byte is always a literal: a level-1 stream starts with a literal run.
    while (ip + 3 <= length) {
        const uint32_t h = hash3(input + ip);
        const int candidate = table[h];
        table[h] = ip;
        if (ip == 0 || candidate < 0 || static_cast<uint32_t>(ip - candidate - 1) > kMaxDistance ||
            read3(input + candidate) != read3(input + ip)) {
            ++ip;
            continue;
        }
        int matched = 3;
        while (matched < kMaxLevel1Match && ip + matched < length && input[candidate + matched] == input[ip + matched])
            ++matched;
        if (!flushLiterals(input + anchor, ip - anchor, op, limit)) return -1;
        if (!emitMatch(matched, static_cast<uint32_t>(ip - candidate - 1), op, limit)) return -1;
        // Positions inside the match join the table so later matches can refer to them.
        for (int i = ip + 1; i < ip + matched && i + 3 <= length; ++i) table[hash3(input + i)] = i;
        ip += matched;
        anchor = ip;
    }
    if (!flushLiterals(input + anchor, length - anchor, op, limit)) return -1;
    return static_cast<int>(op - output);
}

int decompress(const unsigned char* input, int length, unsigned char* output, int capacity) {
    if (length <= 0) return 0;
    if (!input || capacity < 0 || (!output && capacity > 0)) return -1;
    const int level = (input[0] >> 5) + 1;
    if (level != 1 && level != 2) return -1;
    const unsigned char* ip = input;
    const unsigned char* const ipEnd = input + length;
    unsigned char* op = output;
    const unsigned char* const opEnd = output + capacity;
    uint32_t ctrl = *ip++ & 31u;
    for (;;) {
        if (ctrl >= 32) {
            uint32_t len = (ctrl >> 5) - 1;
            uint32_t distance = (ctrl & 31u) << 8;
            if (len == 6) {
                if (level == 1) {
                    if (ip >= ipEnd) return -1;
                    len += *ip++;
                } else {
                    unsigned char code;
                    do {
                        if (ip >= ipEnd) return -1;
                        code = *ip++;
                        len += code;
                    } while (code == 255);
                }
            }
            if (ip >= ipEnd) return -1;
            const unsigned char low = *ip++;
            distance += low;
            len += 3;
            if (level == 2 && low == 255 && (ctrl & 31u) == 31u) {
                if (ipEnd - ip < 2) return -1;
                distance = (uint32_t(ip[0]) << 8 | ip[1]) + kMaxDistance;
                ip += 2;
            }
            if (distance > kMaxFarDistance) return -1;
            // The reference must lie in what was written already, the copy in the room left.
            if (static_cast<size_t>(op - output) < distance + 1) return -1;
            if (static_cast<size_t>(opEnd - op) < len) return -1;
            const unsigned char* ref = op - distance - 1;
            // Byte by byte: a match may overlap what it writes.
            for (uint32_t i = 0; i < len; ++i) op[i] = ref[i];
            op += len;
        } else {
            const uint32_t run = ctrl + 1;
            if (static_cast<size_t>(opEnd - op) < run || static_cast<size_t>(ipEnd - ip) < run) return -1;
            std::memcpy(op, ip, run);
            ip += run;
            op += run;
        }
        if (ip >= ipEnd) break;
        ctrl = *ip++;
    }
    return static_cast<int>(op - output);
}

} // namespace fastlz
} // namespace talvik2d
