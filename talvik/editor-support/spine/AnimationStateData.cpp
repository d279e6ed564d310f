#include "editor-support/spine/spine.h"

namespace {

struct MixTo {
    const spAnimation* animation;
    float duration;
    MixTo* next;
};

struct MixFrom {
    const spAnimation* animation;
    MixTo* toEntries;
    MixFrom* next;
};

} // namespace

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData) {
    auto* self = SP_NEW(spAnimationStateData);
    self->skeletonData = skeletonData;
    return self;
}

void spAnimationStateData_dispose(spAnimationStateData* self) {
    if (!self) return;
    auto* from = static_cast<MixFrom*>(self->entries);
    while (from) {
        MixTo* to = from->toEntries;
        while (to) {
            MixTo* next = to->next;
            SP_FREE(to);
            to = next;
        }
        MixFrom* next = from->next;
        SP_FREE(from);
        from = next;
    }
    SP_FREE(self);
}

void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration) {
    if (!self->skeletonData) return;
    spAnimation* to = spSkeletonData_findAnimation(self->skeletonData, toName);
    if (!to) return;
    spAnimation* from = spSkeletonData_findAnimation(self->skeletonData, fromName);
    if (!from) return;
    spAnimationStateData_setMix(self, from, to, duration);
}

void spAnimationStateData_setMix(spAnimationStateData* self, spAnimation* from, spAnimation* to, float duration) {
    auto* fromEntry = static_cast<MixFrom*>(self->entries);
    while (fromEntry && fromEntry->animation != from) fromEntry = fromEntry->next;
    if (!fromEntry) {
        fromEntry = SP_NEW(MixFrom);
        fromEntry->animation = from;
        fromEntry->next = static_cast<MixFrom*>(self->entries);
        self->entries = fromEntry;
    }
    MixTo* toEntry = fromEntry->toEntries;
    while (toEntry && toEntry->animation != to) toEntry = toEntry->next;
    if (!toEntry) {
        toEntry = SP_NEW(MixTo);
        toEntry->animation = to;
        toEntry->next = fromEntry->toEntries;
        fromEntry->toEntries = toEntry;
    }
    toEntry->duration = duration;
}

float spAnimationStateData_getMix(const spAnimationStateData* self, const spAnimation* from, const spAnimation* to) {
    for (auto* fromEntry = static_cast<const MixFrom*>(self->entries); fromEntry; fromEntry = fromEntry->next) {
        if (fromEntry->animation != from) continue;
        for (const MixTo* toEntry = fromEntry->toEntries; toEntry; toEntry = toEntry->next)
            if (toEntry->animation == to) return toEntry->duration;
    }
    return self->defaultMix;
}
