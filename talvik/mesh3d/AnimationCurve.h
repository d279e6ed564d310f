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
        const float* first = _values.get();
        const float* last = first + (_count - 1) * N;
        if (_count == 1 || time <= _keyTimes[0]) {
            std::memcpy(dst, first, kComponentBytes);
            return;
        }
        if (time >= _keyTimes[_count - 1]) {
            std::memcpy(dst, last, kComponentBytes);
            return;
        }
        const int index = findKeyInterval(time, hint);
        if (index < 0) {
            // Unsorted keys or a time that is no number: the end nearer in time.
            const bool nearFirst = !(std::fabs(time - _keyTimes[0]) > std::fabs(_keyTimes[_count - 1] - time));
            std::memcpy(dst, nearFirst ? first : last, kComponentBytes);
            return;
        }
        if (type != CurveEvaluation::Linear && type != CurveEvaluation::Nearest && type != CurveEvaluation::QuatSlerp)
            return;
        const float span = _keyTimes[index + 1] - _keyTimes[index];
        // Two keys at one time: the earlier one.
        const float w = span > 0.0f ? (time - _keyTimes[index]) / span : 0.0f;
        const float* a = first + index * N;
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
        // Linear, and slerp asked of a 3-component curve.
        for (int j = 0; j < N; ++j) dst[j] = a[j] + w * (b[j] - a[j]);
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
        if (_ascending && hint >= 0) {
            const float* keys = _keyTimes.get();
            const int h = hint;
            if (h + 1 < _count && keys[h] < time && time < keys[h + 1]) return h;
            if (h + 2 < _count && keys[h + 1] < time && time < keys[h + 2]) return hint = h + 1;
            if (h >= 1 && h < _count && keys[h - 1] < time && time < keys[h]) return hint = h - 1;
        }
        const int found = findKeyInterval(time);
        if (found >= 0) hint = found;
        return found;
    }

    int getKeyCount() const { return _count; }
    float getKeyTime(int index) const { return _keyTimes[index]; }
    const float* getKeyValue(int index) const { return _values.get() + index * N; }

private:
    static constexpr size_t kComponentBytes = sizeof(float) * N;
    AnimationCurve() = default;

    std::unique_ptr<float[]> _values;
    std::unique_ptr<float[]> _keyTimes;
    int _count = 0;
    bool _ascending = true;
};

} // namespace talvik2d
