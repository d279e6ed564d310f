#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/editor-support/spine/SkeletonTestSupport.h"

using namespace skeletontest;

namespace skeleton_animation_test {

constexpr float kTolerance = 1e-4f;

struct Rig {
    DataPtr data;
    SkeletonPtr skeleton;
    explicit Rig(const std::string& json) : data(readSkeleton(json)) {
        if (data) skeleton.reset(spSkeleton_create(data.get()));
    }
    spAnimation* animation(const char* name) const { return spSkeletonData_findAnimation(data.get(), name); }
    spBone* bone(int i) const { return skeleton->bones[i]; }
};

// ---- timelines ----

TEST(SkeletonTimelines, RotationsTakeTheShortWayAndKeysHold) {
    Rig rig(R"({"bones": [{"name": "root", "rotation": 0}], "animations": {
        "turn": {"bones": {"root": {"rotate": [{"time": 0, "angle": 170}, {"time": 1, "angle": -170}]}}},
        "once": {"bones": {"root": {"rotate": [{"time": 0.5, "angle": 30}]}}}}})");
    ASSERT_TRUE(rig.skeleton);
    spAnimation_apply(rig.animation("turn"), rig.skeleton.get(), -1, 0.5f, 0, nullptr);
    EXPECT_NEAR(std::fabs(rig.bone(0)->rotation), 180, kTolerance);
    spBone_setToSetupPose(rig.bone(0));
    spAnimation_apply(rig.animation("turn"), rig.skeleton.get(), -1, 0.75f, 0, nullptr);
    EXPECT_NEAR(rig.bone(0)->rotation, -175, kTolerance);

    // One key: nothing before it, its value at and after it.
    spBone_setToSetupPose(rig.bone(0));
    spAnimation_apply(rig.animation("once"), rig.skeleton.get(), -1, 0.25f, 0, nullptr);
    EXPECT_EQ(rig.bone(0)->rotation, 0);
    for (float t : {0.5f, 9.0f}) {
        spBone_setToSetupPose(rig.bone(0));
        spAnimation_apply(rig.animation("once"), rig.skeleton.get(), -1, t, 0, nullptr);
        EXPECT_NEAR(rig.bone(0)->rotation, 30, kTolerance) << t;
    }
}

TEST(SkeletonTimelines, CurvesSteppedLinearAndBezier) {
    Rig rig(R"({"bones": [{"name": "root", "x": 1, "scaleX": 0.5}], "animations": {
        "step": {"bones": {"root": {"translate": [{"time": 0, "x": 0, "curve": "stepped"}, {"time": 1, "x": 10}]}}},
        "Step": {"bones": {"root": {"translate": [{"time": 0, "x": 0, "curve": "Stepped"}, {"time": 1, "x": 10}]}}},
        "ease": {"bones": {"root": {"translate": [{"time": 0, "x": 0, "curve": [0, 0, 1, 1]}, {"time": 1, "x": 10}]}}},
        "grow": {"bones": {"root": {"scale": [{"time": 0, "x": 2, "y": 1}]}}}}})");
    ASSERT_TRUE(rig.skeleton);
    const struct {
        const char* animation;
        float time;
        float x;
    } cases[] = {
        {"step", 0.5f, 1},
        {"step", 0.99f, 1},
        {"step", 1, 11},
        // A text that differs from "stepped" in case leaves the frame linear.
        {"Step", 0.5f, 6},
        // Control points on the diagonal give the linear result.
        {"ease", 0.3f, 4},
        {"ease", 0.55f, 6.5f},
    };
    for (const auto& c : cases) {
        spBone_setToSetupPose(rig.bone(0));
        spAnimation_apply(rig.animation(c.animation), rig.skeleton.get(), -1, c.time, 0, nullptr);
        EXPECT_NEAR(rig.bone(0)->x, c.x, 1e-3f) << c.animation << " at " << c.time;
    }
    spAnimation_apply(rig.animation("grow"), rig.skeleton.get(), -1, 0, 0, nullptr);
    EXPECT_NEAR(rig.bone(0)->scaleX, 1, kTolerance);
}

std::vector<int> collect(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time, int loop) {
    spEventList events{};
    spAnimation_apply(animation, skeleton, lastTime, time, loop, &events);
    std::vector<int> values;
    for (int i = 0; i < events.count; ++i) values.push_back(events.events[i]->intValue);
    spEventList_dispose(&events);
    return values;
}

TEST(SkeletonTimelines, EventsFireOncePerKeyPassed) {
    Rig rig(R"({"bones": [{"name": "root"}], "events": {"e": {}}, "animations": {
        "loop": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}},
                 "events": [{"time": 0.05, "name": "e", "int": 1}, {"time": 0.5, "name": "e", "int": 2},
                            {"time": 0.5, "name": "e", "int": 3}, {"time": 0.95, "name": "e", "int": 4}]}}})");
    ASSERT_TRUE(rig.skeleton);
    const spAnimation* loop = rig.animation("loop");
    using V = std::vector<int>;
    // Wrapping from 0.9 to 1.1 (0.1): the keys at 0.95 and 0.05, once each.
    EXPECT_EQ(collect(loop, rig.skeleton.get(), 0.9f, 1.1f, 1), (V{4, 1}));
    // Keys at one time all fire; a key at the last time does not fire again, one at the new time does.
    EXPECT_EQ(collect(loop, rig.skeleton.get(), 0.1f, 0.5f, 0), (V{2, 3}));
    EXPECT_EQ(collect(loop, rig.skeleton.get(), 0.5f, 0.6f, 0), V{});
    EXPECT_EQ(collect(loop, rig.skeleton.get(), -1, 0.01f, 0), V{});
    EXPECT_EQ(collect(loop, rig.skeleton.get(), 0.95f, 2, 0), V{});
}

TEST(SkeletonTimelines, MoreThanSixtyFourEventsInOneApply) {
    std::string json = R"({"bones": [{"name": "root"}], "events": {"e": {}}, "animations": {"busy": {"events": [)";
    for (int i = 0; i < 200; ++i)
        json += (i ? "," : "") + std::string("{\"time\": 0.001, \"name\": \"e\", \"int\": ") + std::to_string(i) + "}";
    json += "]}}}";
    Rig rig(json);
    ASSERT_TRUE(rig.skeleton);
    const std::vector<int> values = collect(rig.animation("busy"), rig.skeleton.get(), -1, 1, 0);
    ASSERT_EQ(values.size(), 200u);
    EXPECT_EQ(values.back(), 199);
}

TEST(SkeletonTimelines, AlphaMixesValuesButNotDiscreteKeys) {
    Rig rig(R"({"bones": [{"name": "root"}], "slots": [{"name": "a", "bone": "root", "attachment": "x"},
        {"name": "b", "bone": "root"}],
        "skins": {"default": {"a": {"x": {}, "y": {}}}},
        "animations": {"half": {
            "bones": {"root": {"translate": [{"time": 0, "x": 10}], "flipX": [{"time": 0, "x": 1}]}},
            "slots": {"a": {"attachment": [{"time": 0, "name": "y"}], "color": [{"time": 0, "color": "00000000"}]}},
            "drawOrder": [{"time": 0, "offsets": [{"slot": "b", "offset": -1}]}]}}})");
    ASSERT_TRUE(rig.skeleton);
    spAnimation_mix(rig.animation("half"), rig.skeleton.get(), -1, 0, 0, nullptr, 0.5f);
    EXPECT_NEAR(rig.bone(0)->x, 5, kTolerance);
    EXPECT_EQ(rig.bone(0)->flipX, 1);
    EXPECT_STREQ(rig.skeleton->slots[0]->attachment->name, "y");
    EXPECT_NEAR(rig.skeleton->slots[0]->r, 0.5f, kTolerance);
    EXPECT_EQ(rig.skeleton->drawOrder[0], rig.skeleton->slots[1]);
}

TEST(SkeletonTimelines, FlipKeysPastTheIntRangeApplyItsEnds) {
    // A fuzz find: the largest int a key reads as became 2^31 in its float frame, past what an int holds.
    Rig rig(R"({"bones": [{"name": "root"}], "animations": {"far": {"bones": {"root": {
        "flipX": [{"time": 0, "x": 1e60}], "flipY": [{"time": 0, "y": -1e60}]}}}}})");
    ASSERT_TRUE(rig.skeleton);
    spAnimation_apply(rig.animation("far"), rig.skeleton.get(), -1, 0, 0, nullptr);
    EXPECT_EQ(rig.bone(0)->flipX, INT_MAX);
    EXPECT_EQ(rig.bone(0)->flipY, INT_MIN);
}

TEST(SkeletonTimelines, AttachmentKeysPassedEarlierAreNotAppliedAgain) {
    Rig rig(R"({"bones": [{"name": "root"}], "slots": [{"name": "a", "bone": "root"}],
        "skins": {"default": {"a": {"x": {}, "y": {}}}},
        "animations": {"swap": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}},
            "slots": {"a": {"attachment": [{"time": 0.2, "name": "x"}]}}}}})");
    ASSERT_TRUE(rig.skeleton);
    spSlot* slot = rig.skeleton->slots[0];
    const spAnimation* swap = rig.animation("swap");
    spAnimation_apply(swap, rig.skeleton.get(), 0.1f, 0.3f, 1, nullptr);
    EXPECT_STREQ(slot->attachment->name, "x");
    spSkeleton_setAttachment(rig.skeleton.get(), "a", "y");
    spAnimation_apply(swap, rig.skeleton.get(), 0.3f, 0.6f, 1, nullptr);
    EXPECT_STREQ(slot->attachment->name, "y");
    // The next lap reaches the key again.
    spAnimation_apply(swap, rig.skeleton.get(), 0.9f, 1.1f, 1, nullptr);
    EXPECT_STREQ(slot->attachment->name, "y");
    spAnimation_apply(swap, rig.skeleton.get(), 1.1f, 1.3f, 1, nullptr);
    EXPECT_STREQ(slot->attachment->name, "x");
}

TEST(SkeletonTimelines, DeformKeysGrowTheSlotsBufferAndMix) {
    Rig rig(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
        "skins": {"default": {"s": {"m": {"type": "mesh", "vertices": [0, 0, 2, 0], "uvs": [0, 0, 1, 1],
            "triangles": []}}}},
        "animations": {"wave": {"ffd": {"default": {"s": {"m": [{"time": 0}, {"time": 1, "vertices": [4, 4, 4, 4]}]}}}}}})");
    ASSERT_TRUE(rig.skeleton);
    spSlot* slot = rig.skeleton->slots[0];
    const spAnimation* wave = rig.animation("wave");
    // A first key with another vertex count is applied in full even with alpha below 1.
    spAnimation_mix(wave, rig.skeleton.get(), -1, 0.5f, 0, nullptr, 0.25f);
    ASSERT_EQ(slot->attachmentVerticesCount, 4);
    const float half[] = {2, 2, 4, 2};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(slot->attachmentVertices[i], half[i], kTolerance) << i;
    spAnimation_mix(wave, rig.skeleton.get(), -1, 1, 0, nullptr, 0.5f);
    const float mixed[] = {3, 3, 5, 3};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(slot->attachmentVertices[i], mixed[i], kTolerance) << i;
    // Another attachment on the slot: the keys do nothing.
    spSlot_setAttachment(slot, nullptr);
    spAnimation_apply(wave, rig.skeleton.get(), -1, 0, 0, nullptr);
    EXPECT_EQ(slot->attachmentVerticesCount, 0);
}

TEST(SkeletonTimelines, IkKeysMoveMixAndBend) {
    Rig rig(R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"}],
        "ik": [{"name": "k", "bones": ["a"], "target": "root"}],
        "animations": {"bend": {"ik": {"k": [{"time": 0, "mix": 0, "bendPositive": false}, {"time": 1, "mix": 1}]}}}})");
    ASSERT_TRUE(rig.skeleton);
    spAnimation_apply(rig.animation("bend"), rig.skeleton.get(), -1, 0.5f, 0, nullptr);
    EXPECT_NEAR(rig.skeleton->ikConstraints[0]->mix, 0.5f, kTolerance);
    EXPECT_EQ(rig.skeleton->ikConstraints[0]->bendDirection, -1);
    spAnimation_apply(rig.animation("bend"), rig.skeleton.get(), -1, 1, 0, nullptr);
    EXPECT_EQ(rig.skeleton->ikConstraints[0]->bendDirection, 1);
}

TEST(SkeletonTimelines, OutOfOrderKeysStayBounded) {
    // Keys in the wrong order, equal times and huge angles: the search and the wrap still end.
    Rig rig(R"({"bones": [{"name": "root"}], "animations": {"mess": {"bones": {"root": {
        "rotate": [{"time": 5, "angle": 1e30}, {"time": 1, "angle": -1e30}, {"time": 1, "angle": 3}, {"time": 9}],
        "translate": [{"time": 2}, {"time": 2, "x": 5}, {"time": 0}]}}}}})");
    ASSERT_TRUE(rig.skeleton);
    for (float t : {0.0f, 1.0f, 1.5f, 2.0f, 4.0f, 6.0f, 10.0f}) {
        spSkeleton_setToSetupPose(rig.skeleton.get());
        spAnimation_apply(rig.animation("mess"), rig.skeleton.get(), -1, t, 1, nullptr);
        EXPECT_TRUE(std::isfinite(rig.bone(0)->x)) << t;
    }
}

// ---- animation state ----

const char* const kTracks = R"({"bones": [{"name": "root"}], "events": {"e": {}}, "animations": {
    "a": {"bones": {"root": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 10}]}}},
    "b": {"bones": {"root": {"translate": [{"time": 0, "x": 100}, {"time": 1, "x": 100}]}}},
    "c": {"bones": {"root": {"translate": [{"time": 0, "x": 200}, {"time": 1, "x": 200}]}}},
    "ev": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}},
           "events": [{"time": 0.1, "name": "e"}, {"time": 0.2, "name": "e"}, {"time": 0.3, "name": "e"}]}}})";

struct StateRig;
StateRig* current = nullptr;

struct StateRig : Rig {
    spAnimationStateData* stateData = nullptr;
    spAnimationState* state = nullptr;
    std::vector<std::string> log;
    std::function<void(int track, int type)> onEvent;

    StateRig() : Rig(kTracks) {
        stateData = spAnimationStateData_create(data.get());
        state = spAnimationState_create(stateData);
        state->disposeTrackEntry = [](spTrackEntry* entry) {
            if (current) current->log.push_back(std::string("dispose ") + entry->animation->name);
            _spTrackEntry_dispose(entry);
        };
        state->listener = [](spAnimationState*, int track, int type, spEvent*, int loops) {
            static const char* const names[] = {"start", "end", "complete", "event"};
            std::string line = std::string(names[type]) + " " + std::to_string(track);
            if (type == SP_ANIMATION_COMPLETE) line += " " + std::to_string(loops);
            current->log.push_back(line);
            if (current->onEvent) current->onEvent(track, type);
        };
        current = this;
    }
    ~StateRig() {
        onEvent = nullptr;
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(stateData);
        current = nullptr;
    }
    void step(float delta) {
        spAnimationState_update(state, delta);
        spAnimationState_apply(state, skeleton.get());
    }
    std::string takeLog() {
        std::string all;
        for (const std::string& line : log) all += (all.empty() ? "" : ", ") + line;
        log.clear();
        return all;
    }
};

TEST(SkeletonState, SwitchingWithoutMixEndsAndDropsTheOldEntryFirst) {
    StateRig rig;
    ASSERT_TRUE(spAnimationState_setAnimationByName(rig.state, 0, "a", 1));
    rig.step(0.1f);
    ASSERT_TRUE(spAnimationState_setAnimationByName(rig.state, 0, "b", 1));
    EXPECT_EQ(rig.takeLog(), "start 0, end 0, dispose a, start 0");
    rig.step(0);
    EXPECT_NEAR(rig.bone(0)->x, 100, kTolerance);
}

TEST(SkeletonState, MixesBlendInAndDropTheOldEntryAtFullWeight) {
    StateRig rig;
    spAnimationStateData_setMixByName(rig.stateData, "a", "b", 0.2f);
    spAnimationStateData_setMixByName(rig.stateData, "b", "c", 0.2f);
    spAnimationStateData_setMixByName(rig.stateData, "a", "missing", 0.2f);
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(rig.stateData, rig.animation("b"), rig.animation("a")), 0);
    spAnimationState_setAnimationByName(rig.state, 0, "a", 1);
    rig.step(0.1f);
    spAnimationState_setAnimationByName(rig.state, 0, "b", 1);
    rig.step(0.1f);
    // The old entry at its own time (0.2: x 2), the new one at half weight.
    EXPECT_NEAR(rig.bone(0)->x, 51, kTolerance);
    rig.takeLog();
    rig.step(0.1f);
    EXPECT_NEAR(rig.bone(0)->x, 100, kTolerance);
    EXPECT_EQ(rig.takeLog(), "dispose a");
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 0)->previous, nullptr);
}

TEST(SkeletonState, AThirdAnimationBeforeHalfTheMixKeepsTheOldest) {
    StateRig rig;
    spAnimationStateData_setMixByName(rig.stateData, "a", "b", 0.2f);
    spAnimationStateData_setMixByName(rig.stateData, "b", "c", 0.2f);
    spAnimationState_setAnimationByName(rig.state, 0, "a", 1);
    rig.step(0.1f);
    spAnimationState_setAnimationByName(rig.state, 0, "b", 1);
    rig.step(0.05f);
    rig.takeLog();
    spAnimationState_setAnimationByName(rig.state, 0, "c", 1);
    EXPECT_EQ(rig.takeLog(), "end 0, dispose b, start 0");
    spTrackEntry* entry = spAnimationState_getCurrent(rig.state, 0);
    ASSERT_TRUE(entry->previous);
    EXPECT_STREQ(entry->previous->animation->name, "a");
}

TEST(SkeletonState, CompletionLoopsAndTheEndOfAOneShot) {
    StateRig rig;
    spAnimationState_setAnimationByName(rig.state, 0, "a", 0);
    rig.step(0.5f);
    rig.step(0.6f);
    EXPECT_EQ(rig.takeLog(), "start 0, complete 0 1");
    EXPECT_NEAR(rig.bone(0)->x, 10, kTolerance); // held at its end
    rig.step(0.1f);
    EXPECT_EQ(rig.takeLog(), "end 0, dispose a");
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 0), nullptr);

    spAnimationState_setAnimationByName(rig.state, 1, "a", 1);
    rig.step(2.5f);
    rig.step(0.7f);
    EXPECT_EQ(rig.takeLog(), "start 1, complete 1 3");
}

TEST(SkeletonState, QueuedEntriesWaitForTheirDelay) {
    StateRig rig;
    spAnimationStateData_setMixByName(rig.stateData, "a", "b", 0.2f);
    // Added to an empty track: current at once, without a start.
    spTrackEntry* first = spAnimationState_addAnimationByName(rig.state, 0, "a", 1, 0);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 0), first);
    spTrackEntry* queued = spAnimationState_addAnimationByName(rig.state, 0, "b", 1, 0);
    EXPECT_NEAR(queued->delay, 0.8f, kTolerance);
    for (int i = 0; i < 4; ++i) rig.step(0.25f);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 0), first);
    EXPECT_EQ(rig.takeLog(), "complete 0 1");
    rig.step(0.25f);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 0), queued);
    EXPECT_EQ(rig.takeLog(), "end 0, start 0");
}

TEST(SkeletonState, ListenersThatChangeTracksStopTheAnnouncements) {
    StateRig rig;
    spAnimationState_setAnimationByName(rig.state, 0, "ev", 1);
    rig.onEvent = [&](int track, int type) {
        if (type == SP_ANIMATION_EVENT) spAnimationState_clearTrack(rig.state, track);
    };
    rig.step(0.5f);
    EXPECT_EQ(rig.takeLog(), "start 0, event 0, end 0, dispose ev");

    // A start listener that replaces its own entry: the call returns none, nothing dangles.
    bool replaced = false;
    rig.onEvent = [&](int track, int type) {
        if (type == SP_ANIMATION_START && !replaced) {
            replaced = true;
            spAnimationState_setAnimationByName(rig.state, track, "b", 1);
        }
    };
    EXPECT_EQ(spAnimationState_setAnimationByName(rig.state, 0, "a", 1), nullptr);
    EXPECT_STREQ(spAnimationState_getCurrent(rig.state, 0)->animation->name, "b");

    // An end listener that starts the track again while it is cleared.
    rig.onEvent = [&](int track, int type) {
        if (type == SP_ANIMATION_END && !spAnimationState_getCurrent(rig.state, track))
            spAnimationState_setAnimationByName(rig.state, track, "c", 1);
    };
    spAnimationState_clearTracks(rig.state);
    EXPECT_STREQ(spAnimationState_getCurrent(rig.state, 0)->animation->name, "c");
    rig.onEvent = nullptr;
    rig.step(0.1f);
    EXPECT_NEAR(rig.bone(0)->x, 200, kTolerance);
}

TEST(SkeletonState, TrackNumbersOutsideTheTableAreRefused) {
    StateRig rig;
    EXPECT_EQ(spAnimationState_setAnimationByName(rig.state, -1, "a", 1), nullptr);
    EXPECT_EQ(spAnimationState_setAnimationByName(rig.state, 1 << 30, "a", 1), nullptr);
    EXPECT_EQ(spAnimationState_addAnimationByName(rig.state, 1 << 30, "a", 1, 0), nullptr);
    EXPECT_EQ(spAnimationState_setAnimationByName(rig.state, 0, "nothing", 1), nullptr);
    ASSERT_TRUE(spAnimationState_setAnimationByName(rig.state, 3, "a", 1));
    EXPECT_EQ(rig.state->tracksCount, 4);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 2), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(rig.state, 9), nullptr);
    spAnimationState_clearTrack(rig.state, 9);
    spAnimationState_clearTracks(rig.state);
    EXPECT_EQ(rig.state->tracksCount, 0);
}

} // namespace skeleton_animation_test
