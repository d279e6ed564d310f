#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "runtime/Vec4.h"

namespace talvik2d {

using ColourKey = std::pair<float, Vec4>;
// Maps up to this many keys are walked rather than halved.
constexpr size_t kShortMap = 8;

// A segment of a short map with what every particle in it would compute again from its two keys: the
// differences of their times and colours (the same subtractions, so the same bits). Aligned, so the lerp
// takes both colours straight from memory.
struct alignas(16) ColourSegment {
    Vec4 colour;
    Vec4 change; // the next key's colour minus this one's
    float key;
    float span; // the next key's time minus this one's
};

#ifdef __SSE2__
constexpr uint16_t kPastLastKey = 0xffff;

// For a map of up to four keys, by its count of keys: for each set of lanes where t is below the key, the
// byte offset of the segment that colours t (the one before the first key t is below), kPastLastKey for none.
struct SegmentOffsets {
    uint16_t at[5][16];
};
constexpr SegmentOffsets segmentOffsets() {
    SegmentOffsets offsets{};
    for (unsigned keys = 0; keys <= 4; ++keys) {
        for (unsigned below = 0; below < 16; ++below) {
            unsigned first = 0;
            while (first < keys && !(below & (1u << first))) ++first;
            offsets.at[keys][below] =
                first == keys ? kPastLastKey : static_cast<uint16_t>(first * sizeof(ColourSegment));
        }
    }
    return offsets;
}
constexpr SegmentOffsets kSegmentOffsets = segmentOffsets();
#endif

// A colour map of two keys up to kShortMap, laid out for the lookups of many particles (a wide one has more
// than four keys).
class PUColourRamp {
public:
    // By the count of keys at or before t: the segment that colours it (the first one for none).
    ColourSegment segments[kShortMap];
    size_t keys;
    Vec4 last;
#ifdef __SSE2__
    // The key times four to a register: the lanes where t is below its key, as bits, find the segment at
    // once. With up to four keys a table gives it; the bit past the last key stands for "no key above t",
    // NaN included.
    __m128 stops[2];
    const uint16_t* offsets;
    int pastLast;
#else
    float stops[kShortMap];
#endif

    explicit PUColourRamp(const std::vector<ColourKey>& map) : keys(map.size()) {
        for (size_t i = 0; i + 1 < map.size(); ++i)
            segments[i + 1] = {map[i].second, map[i + 1].second - map[i].second, map[i].first,
                               map[i + 1].first - map[i].first};
        segments[0] = segments[1];
        last = map.back().second;
        float times[kShortMap] = {};
        for (size_t i = 0; i < map.size(); ++i) times[i] = map[i].first;
#ifdef __SSE2__
        stops[0] = _mm_loadu_ps(times);
        stops[1] = _mm_loadu_ps(times + 4);
        offsets = kSegmentOffsets.at[std::min<size_t>(map.size(), 4)];
        pastLast = 1 << map.size();
#else
        std::copy(times, times + kShortMap, stops);
#endif
    }
    // As colourOf: the segment before the first key (in map order) that t is below (the first segment
    // when that is the first key), the last colour when t is below none.
    template <bool wide> __attribute__((always_inline)) Vec4 colourAt(float t) const {
#ifdef __SSE2__
        const __m128 t4 = _mm_set1_ps(t);
        const int below = _mm_movemask_ps(_mm_cmplt_ps(t4, stops[0]));
        const ColourSegment* s;
        if (wide) {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(
                static_cast<unsigned>(below | _mm_movemask_ps(_mm_cmplt_ps(t4, stops[1])) << 4 | pastLast)));
            if (at == keys) return last;
            s = &segments[at];
        } else {
            const unsigned offset = offsets[below];
            if (offset == kPastLastKey) return last;
            s = reinterpret_cast<const ColourSegment*>(reinterpret_cast<const char*>(segments) + offset);
        }
#else
        size_t at = 0;
        while (at < keys && !(t < stops[at])) ++at;
        if (at == keys) return last;
        const ColourSegment* s = &segments[at];
#endif
        return s->colour + s->change * ((t - s->key) / s->span);
    }
};

} // namespace talvik2d
