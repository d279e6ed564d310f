#include "device/linux/views/ViewAnimation.h"

#include <cmath>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "runtime/Director.h"
#include "runtime/Scheduler.h"

namespace talvik2d {
namespace viewkit {

namespace {

struct AnimationGroup {
    std::function<void(bool)> completion;
    double end = 0;
    int tracks = 0;
    bool replaced = false;
};

struct Track {
    ViewAnimation::Values from{}, to{};
    double start = 0;
    float duration = 0;
    ViewAnimation::Curve curve = ViewAnimation::Curve::EASE_IN_OUT;
    float damping = 1;
    uint64_t group = 0;
};

struct Recorded {
    UIView* view;
    ViewAnimation::Property property;
    ViewAnimation::Values old;
};

struct AnimationState {
    double now = 0;
    Scheduler* ticking = nullptr;
    int recordingDepth = 0;
    std::vector<Recorded> recorded;
    std::map<std::pair<const UIView*, int>, Track> tracks;
    std::map<uint64_t, AnimationGroup> groups;
    std::map<uint64_t, std::pair<double, std::function<void()>>> delayed;
    uint64_t nextId = 1;
};

AnimationState& animationState() {
    static AnimationState* state = new AnimationState();
    return *state;
}

char s_animationClockTarget;

void advanceAnimations(float dt);

constexpr const char* kClockKey = "viewkit.animation.clock";

// A keyed timer, asked for by key each time: a new scheduler (a new director) may sit where the old was.
void ensureTicking() {
    AnimationState& s = animationState();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler || scheduler->isScheduled(kClockKey, &s_animationClockTarget)) return;
    s.ticking = scheduler;
    scheduler->schedule([](float dt) { advanceAnimations(dt); }, &s_animationClockTarget, 0, Scheduler::REPEAT_FOREVER,
                        0, false, kClockKey);
}

ViewAnimation::Values modelValues(const UIView* view, ViewAnimation::Property property) {
    switch (property) {
    case ViewAnimation::FRAME: {
        const Rect& f = view->frame();
        return {f.origin.x, f.origin.y, f.size.width, f.size.height};
    }
    case ViewAnimation::TRANSLATION:
        return {view->translation().x, view->translation().y, 0, 0};
    case ViewAnimation::ALPHA:
        return {view->alpha(), 0, 0, 0};
    default: {
        const UIColor c = view->backgroundColor();
        return {c.r, c.g, c.b, c.a};
    }
    }
}

float eased(const Track& track, double now) {
    if (now <= track.start) return 0;
    if (track.duration <= 0 || now >= track.start + track.duration) return 1;
    const float p = static_cast<float>((now - track.start) / track.duration);
    switch (track.curve) {
    case ViewAnimation::Curve::LINEAR:
        return p;
    case ViewAnimation::Curve::EASE_IN:
        return p * p;
    case ViewAnimation::Curve::EASE_OUT:
        return 1 - (1 - p) * (1 - p);
    case ViewAnimation::Curve::EASE_IN_OUT:
        return p < 0.5f ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p);
    case ViewAnimation::Curve::SPRING: {
        // A damped oscillation that has settled by the end.
        const float zeta = std::clamp(track.damping, 0.05f, 1.0f);
        return 1 - std::exp(-6 * p / zeta) * std::cos((1 - zeta) * 3.14159265f * 2 * p) * (1 - p);
    }
    }
    return p;
}

ViewAnimation::Values presented(const UIView* view, ViewAnimation::Property property,
                                const ViewAnimation::Values& model) {
    AnimationState& s = animationState();
    const auto found = s.tracks.find({view, property});
    if (found == s.tracks.end()) return model;
    const float t = eased(found->second, s.now);
    ViewAnimation::Values out;
    for (size_t i = 0; i < 4; ++i) out[i] = found->second.from[i] + (found->second.to[i] - found->second.from[i]) * t;
    return out;
}

void finishGroup(uint64_t id, bool finished) {
    AnimationState& s = animationState();
    const auto found = s.groups.find(id);
    if (found == s.groups.end()) return;
    const std::function<void(bool)> completion = std::move(found->second.completion);
    s.groups.erase(found);
    if (completion) completion(finished);
}

void advanceAnimations(float dt) {
    AnimationState& s = animationState();
    s.now += dt;
    for (auto it = s.tracks.begin(); it != s.tracks.end();) {
        if (s.now >= it->second.start + it->second.duration) {
            auto group = s.groups.find(it->second.group);
            if (group != s.groups.end()) --group->second.tracks;
            it = s.tracks.erase(it);
        } else {
            ++it;
        }
    }
    // Completions and delayed work may start more of both: collect first, then run.
    std::vector<std::pair<uint64_t, bool>> ended;
    for (const auto& entry : s.groups) {
        if (entry.second.replaced && entry.second.tracks <= 0)
            ended.emplace_back(entry.first, false);
        else if (s.now + 1e-9 >= entry.second.end && entry.second.tracks <= 0)
            ended.emplace_back(entry.first, true);
    }
    std::vector<uint64_t> due;
    for (const auto& entry : s.delayed) {
        if (s.now + 1e-9 >= entry.second.first) due.push_back(entry.first);
    }
    for (const auto& entry : ended) finishGroup(entry.first, entry.second);
    for (uint64_t id : due) {
        const auto found = s.delayed.find(id);
        if (found == s.delayed.end()) continue;
        const std::function<void()> work = std::move(found->second.second);
        s.delayed.erase(found);
        if (work) work();
    }
}

void run(float duration, float delay, ViewAnimation::Curve curve, float damping, const std::function<void()>& changes,
         const std::function<void(bool)>& completion) {
    ensureTicking();
    AnimationState& s = animationState();
    const size_t first = s.recorded.size();
    ++s.recordingDepth;
    if (changes) changes();
    --s.recordingDepth;
    const uint64_t id = s.nextId++;
    AnimationGroup group;
    group.completion = completion;
    group.end = s.now + delay + duration;
    std::vector<Recorded> mine(s.recorded.begin() + static_cast<long>(first), s.recorded.end());
    s.recorded.resize(first);
    for (const Recorded& r : mine) {
        const auto key = std::make_pair(static_cast<const UIView*>(r.view), static_cast<int>(r.property));
        Track track;
        // An animation already running on the value continues from where it shows now.
        const auto running = s.tracks.find(key);
        track.from = running != s.tracks.end() ? presented(r.view, r.property, r.old) : r.old;
        if (running != s.tracks.end()) {
            auto old = s.groups.find(running->second.group);
            if (old != s.groups.end()) {
                --old->second.tracks;
                old->second.replaced = true;
            }
            s.tracks.erase(running);
        }
        track.to = modelValues(r.view, r.property);
        if (track.from == track.to) continue;
        track.start = s.now + delay;
        track.duration = duration;
        track.curve = curve;
        track.damping = damping;
        track.group = id;
        s.tracks[key] = track;
        ++group.tracks;
    }
    s.groups[id] = std::move(group);
}

} // namespace

void ViewAnimation::animate(float duration, float delay, const std::function<void()>& changes,
                            const std::function<void(bool)>& completion, Curve curve) {
    run(duration, delay, curve, 1, changes, completion);
}

void ViewAnimation::spring(float duration, float delay, float damping, float /*velocity*/,
                           const std::function<void()>& changes, const std::function<void(bool)>& completion) {
    run(duration, delay, Curve::SPRING, damping, changes, completion);
}

uint64_t ViewAnimation::after(float seconds, const std::function<void()>& work) {
    ensureTicking();
    AnimationState& s = animationState();
    const uint64_t id = s.nextId++;
    s.delayed[id] = {s.now + std::max(0.0f, seconds), work};
    return id;
}

void ViewAnimation::cancel(uint64_t id) { animationState().delayed.erase(id); }

void ViewAnimation::resetAll() {
    AnimationState& s = animationState();
    s.tracks.clear();
    s.groups.clear();
    s.delayed.clear();
    s.recorded.clear();
    s.recordingDepth = 0;
    if (Scheduler* scheduler = Director::getInstance()->getScheduler())
        scheduler->unschedule(kClockKey, &s_animationClockTarget);
    s.ticking = nullptr;
}

size_t ViewAnimation::runningCount() { return animationState().tracks.size(); }

Rect ViewAnimation::presentedFrame(const UIView* view, const Rect& model) {
    const Values v = presented(view, FRAME, {model.origin.x, model.origin.y, model.size.width, model.size.height});
    return Rect(v[0], v[1], v[2], v[3]);
}

Vec2 ViewAnimation::presentedTranslation(const UIView* view, const Vec2& model) {
    const Values v = presented(view, TRANSLATION, {model.x, model.y, 0, 0});
    return Vec2(v[0], v[1]);
}

float ViewAnimation::presentedAlpha(const UIView* view, float model) {
    return presented(view, ALPHA, {model, 0, 0, 0})[0];
}

UIColor ViewAnimation::presentedColor(const UIView* view, const UIColor& model) {
    const Values v = presented(view, BACKGROUND, {model.r, model.g, model.b, model.a});
    return {v[0], v[1], v[2], v[3]};
}

void ViewAnimation::willChange(UIView* view, Property property, const Values& old) {
    AnimationState& s = animationState();
    if (s.recordingDepth == 0) {
        // A plain set ends an animation of the value: it shows the new value at once.
        const auto found = s.tracks.find({view, property});
        if (found != s.tracks.end()) {
            auto group = s.groups.find(found->second.group);
            if (group != s.groups.end()) --group->second.tracks;
            s.tracks.erase(found);
        }
        return;
    }
    for (const Recorded& r : s.recorded) {
        if (r.view == view && r.property == property) return; // the first old value counts
    }
    s.recorded.push_back({view, property, old});
}

void ViewAnimation::forget(const UIView* view) {
    AnimationState& s = animationState();
    for (auto it = s.tracks.begin(); it != s.tracks.end();) {
        if (it->first.first == view) {
            auto group = s.groups.find(it->second.group);
            if (group != s.groups.end()) --group->second.tracks;
            it = s.tracks.erase(it);
        } else {
            ++it;
        }
    }
    s.recorded.erase(
        std::remove_if(s.recorded.begin(), s.recorded.end(), [view](const Recorded& r) { return r.view == view; }),
        s.recorded.end());
}

} // namespace viewkit
} // namespace talvik2d
