#include "editor-support/spine/spine.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// A script may ask for any track number; tracks are an array, so beyond this they are refused.
constexpr int kMaxTracks = 4096;

// Listeners run inside the state's calls and may set, add or clear animations: an entry a call still
// uses is watched, and its disposal is noted instead of being found by a stale pointer.
struct EntryWatch {
    const spTrackEntry* entry;
    bool gone;
    EntryWatch* next;
};

struct ScopedWatch {
    spAnimationState* state;
    EntryWatch watch;
    ScopedWatch(spAnimationState* s, const spTrackEntry* entry) : state(s), watch{entry, false, nullptr} {
        watch.next = static_cast<EntryWatch*>(state->watches);
        state->watches = &watch;
    }
    ~ScopedWatch() {
        auto** link = reinterpret_cast<EntryWatch**>(&state->watches);
        while (*link && *link != &watch) link = &(*link)->next;
        if (*link) *link = watch.next;
    }
    ScopedWatch(const ScopedWatch&) = delete;
    ScopedWatch& operator=(const ScopedWatch&) = delete;
};

void disposeEntry(spAnimationState* state, spTrackEntry* entry) {
    if (!entry) return;
    for (const spTrackEntry* e = entry; e; e = e->previous)
        for (auto* watch = static_cast<EntryWatch*>(state->watches); watch; watch = watch->next)
            if (watch->entry == e) watch->gone = true;
    state->disposeTrackEntry(entry);
}

void disposeQueue(spAnimationState* state, spTrackEntry* entry) {
    while (entry) {
        spTrackEntry* next = entry->next;
        entry->next = nullptr;
        disposeEntry(state, entry);
        entry = next;
    }
}

bool growTo(spAnimationState* self, int index) {
    if (index < 0 || index >= kMaxTracks) return false;
    if (index < self->tracksCount) return true;
    auto* tracks = SP_CALLOC(spTrackEntry*, index + 1);
    if (!tracks) return false;
    if (self->tracksCount) std::memcpy(tracks, self->tracks, sizeof(spTrackEntry*) * size_t(self->tracksCount));
    SP_FREE(self->tracks);
    self->tracks = tracks;
    self->tracksCount = index + 1;
    return true;
}

spTrackEntry* current(const spAnimationState* self, int index) {
    return index >= 0 && index < self->tracksCount ? self->tracks[index] : nullptr;
}

int loopCount(float time, float endTime) {
    if (!(endTime > 0)) return 1;
    const double count = std::floor(double(time) / double(endTime));
    if (!(count >= 0)) return 0;
    return count > INT_MAX ? INT_MAX : int(count);
}

// Tells the entry's own listener, then the state's; false when the track changed in between (the
// entry was replaced, cleared or dropped), so the caller stops announcing for that track.
bool announce(spAnimationState* self, int trackIndex, spTrackEntry* entry, const EntryWatch& watch, int type,
              spEvent* event, int loops) {
    if (entry->listener) {
        entry->listener(self, trackIndex, type, event, loops);
        if (watch.gone || current(self, trackIndex) != entry) return false;
    }
    if (self->listener) {
        self->listener(self, trackIndex, type, event, loops);
        if (watch.gone || current(self, trackIndex) != entry) return false;
    }
    return true;
}

// Makes the entry current. The track is switched before the old entry's end is announced, so a
// listener that changes the track then works on the new entry and never on one being dropped.
void setCurrent(spAnimationState* self, int index, spTrackEntry* entry) {
    spTrackEntry* old = current(self, index);
    spTrackEntry* dropped[2] = {nullptr, nullptr};
    if (old) {
        spTrackEntry* previous = old->previous;
        old->previous = nullptr;
        entry->mixDuration = spAnimationStateData_getMix(self->data, old->animation, entry->animation);
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            if (previous && old->mixDuration > 0 && old->mixTime / old->mixDuration < 0.5f) {
                entry->previous = previous;
                dropped[0] = old;
            } else {
                entry->previous = old;
                dropped[0] = previous;
            }
        } else {
            dropped[0] = old;
            dropped[1] = previous;
        }
        if (old->next == entry) old->next = nullptr;
    }
    self->tracks[index] = entry;
    ScopedWatch watch(self, entry);
    if (old) {
        const spAnimationStateListener oldListener = old->listener;
        if (oldListener) oldListener(self, index, SP_ANIMATION_END, nullptr, 0);
        if (self->listener) self->listener(self, index, SP_ANIMATION_END, nullptr, 0);
    }
    for (spTrackEntry* e : dropped) disposeEntry(self, e);
    if (watch.watch.gone || current(self, index) != entry) return;
    if (entry->listener) {
        entry->listener(self, index, SP_ANIMATION_START, nullptr, 0);
        if (watch.watch.gone || current(self, index) != entry) return;
    }
    if (self->listener) self->listener(self, index, SP_ANIMATION_START, nullptr, 0);
}

spTrackEntry* newEntry(spAnimationState* self, spAnimation* animation, int loop) {
    spTrackEntry* entry = self->createTrackEntry(self);
    if (!entry) return nullptr;
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    return entry;
}

} // namespace

spTrackEntry* _spTrackEntry_create(spAnimationState* state) {
    auto* entry = SP_NEW(spTrackEntry);
    entry->state = state;
    entry->timeScale = 1;
    entry->lastTime = -1;
    entry->mix = 1;
    return entry;
}

void _spTrackEntry_dispose(spTrackEntry* entry) {
    if (!entry) return;
    if (entry->previous) entry->state->disposeTrackEntry(entry->previous);
    SP_FREE(entry);
}

spAnimationState* spAnimationState_create(spAnimationStateData* data) {
    auto* self = SP_NEW(spAnimationState);
    self->data = data;
    self->timeScale = 1;
    self->createTrackEntry = _spTrackEntry_create;
    self->disposeTrackEntry = _spTrackEntry_dispose;
    return self;
}

void spAnimationState_dispose(spAnimationState* self) {
    if (!self) return;
    for (int i = 0; i < self->tracksCount; ++i) {
        spTrackEntry* entry = self->tracks[i];
        self->tracks[i] = nullptr;
        disposeQueue(self, entry);
    }
    spEventList_dispose(&self->events);
    SP_FREE(self->tracks);
    SP_FREE(self);
}

void spAnimationState_update(spAnimationState* self, float delta) {
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i) {
        spTrackEntry* entry = self->tracks[i];
        if (!entry) continue;
        entry->time += delta * entry->timeScale;
        if (entry->previous) {
            const float previousDelta = delta * entry->previous->timeScale;
            entry->previous->time += previousDelta;
            entry->mixTime += previousDelta;
        }
        if (entry->next) {
            spTrackEntry* next = entry->next;
            next->time = entry->lastTime - next->delay;
            if (next->time >= 0) setCurrent(self, i, next);
        } else if (!entry->loop && entry->lastTime >= entry->endTime) {
            spAnimationState_clearTrack(self, i);
        }
    }
}

void spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton) {
    for (int i = 0; i < self->tracksCount; ++i) {
        spTrackEntry* entry = self->tracks[i];
        if (!entry) continue;
        spEventList_clear(&self->events);
        float time = entry->time;
        if (!entry->loop && time > entry->endTime) time = entry->endTime;
        spTrackEntry* previous = entry->previous;
        if (!previous) {
            if (entry->mix == 1)
                spAnimation_apply(entry->animation, skeleton, entry->lastTime, time, entry->loop, &self->events);
            else
                spAnimation_mix(entry->animation, skeleton, entry->lastTime, time, entry->loop, &self->events,
                                entry->mix);
        } else {
            float alpha = entry->mixDuration > 0 ? entry->mixTime / entry->mixDuration * entry->mix : 1;
            float previousTime = previous->time;
            if (!previous->loop && previousTime > previous->endTime) previousTime = previous->endTime;
            spAnimation_apply(previous->animation, skeleton, previousTime, previousTime, previous->loop, nullptr);
            if (alpha >= 1) {
                alpha = 1;
                entry->previous = nullptr;
                disposeEntry(self, previous);
            }
            spAnimation_mix(entry->animation, skeleton, entry->lastTime, time, entry->loop, &self->events, alpha);
        }

        ScopedWatch watch(self, entry);
        bool stillCurrent = true;
        // A listener may apply again and refill the list: read it by index against its live count.
        for (int e = 0; stillCurrent && e < self->events.count; ++e)
            stillCurrent = announce(self, i, entry, watch.watch, SP_ANIMATION_EVENT, self->events.events[e], 0);
        if (!stillCurrent) continue;

        const float endTime = entry->endTime;
        bool complete;
        if (entry->loop)
            complete = endTime != 0 && std::fmod(entry->lastTime, endTime) > std::fmod(time, endTime);
        else
            complete = entry->lastTime < endTime && time >= endTime;
        if (complete &&
            !announce(self, i, entry, watch.watch, SP_ANIMATION_COMPLETE, nullptr, loopCount(time, endTime)))
            continue;
        entry->lastTime = entry->time;
    }
}

void spAnimationState_clearTracks(spAnimationState* self) {
    for (int i = 0; i < self->tracksCount; ++i) spAnimationState_clearTrack(self, i);
    // A listener may have started a track while the others were cleared; such tracks stay.
    for (int i = 0; i < self->tracksCount; ++i)
        if (self->tracks[i]) return;
    self->tracksCount = 0;
}

void spAnimationState_clearTrack(spAnimationState* self, int trackIndex) {
    spTrackEntry* entry = current(self, trackIndex);
    if (!entry) return;
    // The track is emptied first: a listener that sets an animation here starts afresh.
    self->tracks[trackIndex] = nullptr;
    const spAnimationStateListener listener = entry->listener;
    if (listener) listener(self, trackIndex, SP_ANIMATION_END, nullptr, 0);
    if (self->listener) self->listener(self, trackIndex, SP_ANIMATION_END, nullptr, 0);
    disposeQueue(self, entry);
}

spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex, const char* animationName,
                                                  int loop) {
    spAnimation* animation = spSkeletonData_findAnimation(self->data->skeletonData, animationName);
    return animation ? spAnimationState_setAnimation(self, trackIndex, animation, loop) : nullptr;
}

spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop) {
    if (!animation || !growTo(self, trackIndex)) return nullptr;
    if (spTrackEntry* playing = self->tracks[trackIndex]) {
        spTrackEntry* queued = playing->next;
        playing->next = nullptr;
        disposeQueue(self, queued);
    }
    spTrackEntry* entry = newEntry(self, animation, loop);
    if (!entry) return nullptr;
    ScopedWatch watch(self, entry);
    setCurrent(self, trackIndex, entry);
    // A listener of this very call may have dropped the entry: none is returned then.
    return watch.watch.gone ? nullptr : entry;
}

spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* self, int trackIndex, const char* animationName,
                                                  int loop, float delay) {
    spAnimation* animation = spSkeletonData_findAnimation(self->data->skeletonData, animationName);
    return animation ? spAnimationState_addAnimation(self, trackIndex, animation, loop, delay) : nullptr;
}

spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop,
                                            float delay) {
    if (!animation || !growTo(self, trackIndex)) return nullptr;
    spTrackEntry* entry = newEntry(self, animation, loop);
    if (!entry) return nullptr;
    spTrackEntry* last = self->tracks[trackIndex];
    if (last) {
        while (last->next) last = last->next;
        last->next = entry;
    } else {
        self->tracks[trackIndex] = entry;
    }
    if (delay <= 0) {
        if (last)
            delay += last->endTime - spAnimationStateData_getMix(self->data, last->animation, animation);
        else
            delay = 0;
    }
    entry->delay = delay;
    return entry;
}

spTrackEntry* spAnimationState_getCurrent(spAnimationState* self, int trackIndex) { return current(self, trackIndex); }
