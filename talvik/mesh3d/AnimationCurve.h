#pragma once

#include <cmath>
#include <cstring>
#include <memory>

#include "runtime/Quaternion.h"
#include "runtime/Ref.h"

namespace talvik2d {

// How a curve blends the two keys around a time.
enum class CurveEvaluation : int32_t {
    Linear = 0,
    Nearest = 1,
    QuatSlerp = 2,
};

// The keys of one animated channel (N = 3 for translation and scale, 4 for x, y, z, w rotations) and
// their value at any time. Times outside the keys give the end keys.
template <int N> class AnimationCurve : public Ref {
    static_assert(N == 3 || N == 4, "translations and scales, or rotations");

public:
    // Copies count times and count * N values; null for a count below 1. Autoreleased.
    static AnimationCurve* create(const float* keyTimes, const float* values, int count) {
        if (count < 1 || !keyTimes || !values) return nullptr;
        auto* curve = new AnimationCurve();
        curve->_keyTimes.reset(new float[count]);
        curve->_values.reset(new float[static_cast<size_t>(count) * N]);
        std::memcpy(curve->_keyTimes.get(), keyTimes, sizeof(float) * count);
        std::memcpy(curve->_values.get(), values, sizeof(float) * count * N);
        curve->_count = count;
        for (int i = 1; i < count; ++i)
            if (!(keyTimes[i - 1] <= keyTimes[i])) curve->_ascending = false;
        curve->autorelease();
        return curve;
    }

    // Writes N floats to dst; an unknown type between two keys writes nothing.
    void evaluate(float time, float* dst, CurveEvaluation type) const {
        int hint = -1;
        evaluate(time, dst, type, hint);
    }

    // The same, the key search starting from the interval this hint found last (one hint per player:
    // actions share a curve at different times). Any hint value is safe.
    void evaluate(float time, float* dst, CurveEvaluation type, int& hint) const {
        const int h = hintedInterval(time, hint);
        if (h >= 0) {
            interpolate(h, weightAt(h, time), dst, type);
            return;
        }
        evaluateSearching(time, dst, type, hint);
    }

    // The hint when its interval holds the time strictly inside it and the keys ascend, else -1. No end and
    // no other interval then holds the time: evaluate would interpolate there.
    int hintedInterval(float time, int hint) const {
        const float* keys = _keyTimes.get();
        return static_cast<unsigned>(hint) < static_cast<unsigned>(_count - 1) && _ascending && keys[hint] < time &&
                       time < keys[hint + 1]
                   ? hint
                   : -1;
    }

    // How far the time is from key index to the next (0 for two keys at one time: the earlier one).
    float weightAt(int index, float time) const {
        const float span = _keyTimes[index + 1] - _keyTimes[index];
        return span > 0.0f ? (time - _keyTimes[index]) / span : 0.0f;
    }

    // The value between key index and the next at that weight; an unknown type writes nothing.
    // Inlined: a player's loop calls it for every bone.
    __attribute__((always_inline)) void interpolate(int index, float w, float* dst, CurveEvaluation type) const {
        if (type != CurveEvaluation::Linear && type != CurveEvaluation::Nearest && type != CurveEvaluation::QuatSlerp)
            return;
        const float* a = _values.get() + index * N;
        const float* b = a + N;
        if (type == CurveEvaluation::Nearest) {
            std::memcpy(dst, std::fabs(w) > 0.5f ? b : a, kComponentBytes);
            return;
        }
        if constexpr (N == 4) {
            if (type == CurveEvaluation::QuatSlerp) {
                const Quaternion qa(a[0], a[1], a[2], a[3]);
                const Quaternion qb(b[0], b[1], b[2], b[3]);
                Quaternion out;
                if (w >= 0.0f) {
                    Quaternion::slerp(qa, qb, w, &out);
                } else {
                    Quaternion::slerp(qb, qa, w, &out);
                }
                dst[0] = out.x;
                dst[1] = out.y;
                dst[2] = out.z;
                dst[3] = out.w;
                return;
            }
        }
        // Linear, and slerp asked of a 3-component curve; written out, as the loop is not unrolled.
        dst[0] = a[0] + w * (b[0] - a[0]);
        dst[1] = a[1] + w * (b[1] - a[1]);
        dst[2] = a[2] + w * (b[2] - a[2]);
        if constexpr (N == 4) dst[3] = a[3] + w * (b[3] - a[3]);
    }

    // Key times bit for bit those of the other curve: one interval and weight then serve both.
    template <int M> bool hasKeyTimesOf(const AnimationCurve<M>& other) const {
        return _count == other.getKeyCount() &&
               std::memcmp(_keyTimes.get(), other.getKeyTimes(), sizeof(float) * static_cast<size_t>(_count)) == 0;
    }

    // The key i whose interval [time i, time i + 1] holds the time, or -1.
    int findKeyInterval(float time) const {
        int lo = 0;
        int hi = _count - 2;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            if (_keyTimes[mid] <= time && time <= _keyTimes[mid + 1]) return mid;
            if (time < _keyTimes[mid]) {
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
        }
        return -1;
    }

    // As findKeyInterval, trying the hint's interval and its neighbours first; the hint becomes the interval
    // found. Ascending keys leave only one interval that holds a time strictly inside it, the one the search
    // finds too; a time on a key is left to the search.
    int findKeyInterval(float time, int& hint) const {
        if (hintedInterval(time, hint) >= 0) return hint;
        if (hint >= 0 && hint < _count) {
            if (hintedInterval(time, hint + 1) >= 0) return ++hint;
            if (hintedInterval(time, hint - 1) >= 0) return --hint;
        }
        const int found = findKeyInterval(time);
        if (found >= 0) hint = found;
        return found;
    }

    int getKeyCount() const { return _count; }
    float getKeyTime(int index) const { return _keyTimes[index]; }
    const float* getKeyTimes() const { return _keyTimes.get(); }
    const float* getKeyValue(int index) const { return _values.get() + index * N; }

private:
    static constexpr size_t kComponentBytes = sizeof(float) * N;

    // The ends, then the key search; apart from the caller's hinted interval, every case of evaluate.
    __attribute__((noinline)) void evaluateSearching(float time, float* dst, CurveEvaluation type, int& hint) const {
        const float* keys = _keyTimes.get();
        const float* first = _values.get();
        const float* last = first + (_count - 1) * N;
        if (_count == 1 || time <= keys[0]) {
            std::memcpy(dst, first, kComponentBytes);
            return;
        }
        if (time >= keys[_count - 1]) {
            std::memcpy(dst, last, kComponentBytes);
            return;
        }
        const int index = findKeyInterval(time, hint);
        if (index < 0) {
            // Unsorted keys or a time that is no number: the end nearer in time.
            const bool nearFirst = !(std::fabs(time - keys[0]) > std::fabs(keys[_count - 1] - time));
            std::memcpy(dst, nearFirst ? first : last, kComponentBytes);
            return;
        }
        interpolate(index, weightAt(index, time), dst, type);
    }

    AnimationCurve() = default;

    std::unique_ptr<float[]> _values;
    std::unique_ptr<float[]> _keyTimes;
    int _count = 0;
    bool _ascending = true;
};

} // namespace talvik2d
