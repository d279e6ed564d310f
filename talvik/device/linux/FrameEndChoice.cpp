#include "device/linux/FrameEndChoice.h"

#include <algorithm>

namespace talvik2d {

void FrameEndChoice::Lengths::add(Clock::duration length) {
    if (count < of.size()) of[count++] = length;
}

FrameEndChoice::Clock::duration FrameEndChoice::Lengths::median() const {
    auto sorted = of;
    auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(count / 2);
    std::nth_element(sorted.begin(), middle, sorted.begin() + static_cast<std::ptrdiff_t>(count));
    return *middle;
}

bool FrameEndChoice::waitAtOnce(Clock::time_point ended) {
    const Clock::duration length = ended - _lastEnd;
    const bool timed = _started;
    if (!_started) _sinceTrial = ended;
    _started = true;
    _lastEnd = ended;
    if (_trying) {
        // The length of the frame ending now tells of the way the frame before ended: the turn's.
        ++_turnFrames;
        const Clock::duration intoTurn = ended - _turnStart;
        if (timed && _turnFrames > kSettleFrames && intoTurn >= kSettle && _turnCounted < kCountedInATurn) {
            (_turn % 2 == 0 ? _other : _kept).add(length);
            ++_turnCounted;
        }
        if (_turnFrames >= kTurnFrames && intoTurn >= kTurn) {
            if (++_turn < kTurns) {
                _turnStart = ended;
                _turnFrames = 0;
                _turnCounted = 0;
            } else {
                ++_trials;
                if (_other.count > 0 && _kept.count > 0 &&
                    static_cast<double>(_other.median().count()) <
                        kClearlyFaster * static_cast<double>(_kept.median().count())) {
                    _waitAtOnce = !_waitAtOnce;
                    ++_changes;
                }
                _kept = Lengths();
                _other = Lengths();
                _trying = false;
                _framesUntilTrial = kFramesBetweenTrials;
                _sinceTrial = ended;
                _untilTrial = _trials == 1 ? kBeforeSecondTrial : kBetweenTrials;
            }
        }
    } else if (_framesUntilTrial > 0) {
        --_framesUntilTrial;
    } else if (ended - _sinceTrial >= _untilTrial) {
        _trying = true;
        _turn = 0;
        _turnStart = ended;
        _turnFrames = 0;
        _turnCounted = 0;
    }
    return _trying && _turn % 2 == 0 ? !_waitAtOnce : _waitAtOnce;
}

} // namespace talvik2d
