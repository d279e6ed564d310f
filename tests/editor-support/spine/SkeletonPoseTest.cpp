#include <cmath>
#include <string>

#include "tests/editor-support/spine/SkeletonTestSupport.h"

using namespace skeletontest;

namespace skeleton_pose_test {

constexpr float kTolerance = 1e-4f;

SkeletonPtr makeSkeleton(const DataPtr& data) { return SkeletonPtr(spSkeleton_create(data.get())); }

TEST(SkeletonPose, WorldTransformsFollowParentsScalesAndFlips) {
    DataPtr data = readSkeleton(R"({"bones": [
        {"name": "root", "x": 5, "y": 7},
        {"name": "arm", "parent": "root", "x": 10, "rotation": 90, "scaleX": 2},
        {"name": "hand", "parent": "arm", "x": 4, "scaleY": 3},
        {"name": "free", "parent": "arm", "x": 1, "rotation": 30, "inheritRotation": 0, "inheritScale": 0}]})");
    ASSERT_TRUE(data);
    SkeletonPtr skeleton = makeSkeleton(data);
    ASSERT_TRUE(skeleton);
    spSkeleton_updateWorldTransform(skeleton.get());
    const spBone* arm = skeleton->bones[1];
    const spBone* hand = skeleton->bones[2];
    const spBone* free = skeleton->bones[3];
    EXPECT_NEAR(arm->worldX, 15, kTolerance);
    EXPECT_NEAR(arm->worldY, 7, kTolerance);
    EXPECT_NEAR(arm->worldRotation, 90, kTolerance);
    // The arm points up; 4 units along it, stretched by its scale of 2, is 8 up.
    EXPECT_NEAR(hand->worldX, 15, kTolerance);
    EXPECT_NEAR(hand->worldY, 15, kTolerance);
    EXPECT_NEAR(hand->worldScaleX, 2, kTolerance);
    EXPECT_NEAR(hand->worldScaleY, 3, kTolerance);
    EXPECT_NEAR(free->worldRotation, 30, kTolerance);
    EXPECT_NEAR(free->worldScaleX, 1, kTolerance);
    EXPECT_NEAR(free->m00, std::cos(30 * 0.017453292f), kTolerance);

    float lx, ly, wx, wy;
    spBone_worldToLocal(skeleton->bones[2], 17, 15, &lx, &ly);
    spBone_localToWorld(skeleton->bones[2], lx, ly, &wx, &wy);
    EXPECT_NEAR(wx, 17, kTolerance);
    EXPECT_NEAR(wy, 15, kTolerance);

    // Flipping the skeleton mirrors the root's position and every matrix.
    skeleton->flipX = 1;
    spSkeleton_updateWorldTransform(skeleton.get());
    EXPECT_NEAR(skeleton->root->worldX, -5, kTolerance);
    EXPECT_NEAR(arm->worldX, -15, kTolerance);
    EXPECT_NEAR(hand->worldX, -15, kTolerance);
    EXPECT_NEAR(hand->worldY, 15, kTolerance);
    EXPECT_TRUE(hand->worldFlipX);
}

TEST(SkeletonPose, UpdateCacheListsBonesUnderEachConstraintTwice) {
    DataPtr data = readSkeleton(R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"},
        {"name": "b", "parent": "a"}, {"name": "c", "parent": "b"}, {"name": "t", "parent": "root"},
        {"name": "other", "parent": "root"}],
        "ik": [{"name": "k", "bones": ["a", "b"], "target": "t"}]})");
    ASSERT_TRUE(data);
    SkeletonPtr skeleton = makeSkeleton(data);
    ASSERT_EQ(skeleton->boneCacheCount, 2);
    // a, b and c (below the chain) are computed before and after the constraint.
    auto names = [&](int list) {
        std::string out;
        for (int i = 0; i < skeleton->boneCacheCounts[list]; ++i)
            out += skeleton->boneCache[list][i]->data->name + std::string(" ");
        return out;
    };
    EXPECT_EQ(names(0), "root a b c t other ");
    EXPECT_EQ(names(1), "a b c ");

    DataPtr plain = readSkeleton(R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"}]})");
    SkeletonPtr simple = makeSkeleton(plain);
    ASSERT_EQ(simple->boneCacheCount, 1);
    EXPECT_EQ(simple->boneCacheCounts[0], 2);
}

TEST(SkeletonPose, IkReachesItsTarget) {
    // A two-bone chain of lengths 10 and 10 reaching a target 10 units away.
    DataPtr data = readSkeleton(R"({"bones": [{"name": "root"}, {"name": "upper", "parent": "root", "length": 10},
        {"name": "lower", "parent": "upper", "x": 10, "length": 10}, {"name": "goal", "parent": "root", "x": 10},
        {"name": "single", "parent": "root", "x": -5}, {"name": "aim", "parent": "root", "x": -5, "y": 5}],
        "ik": [{"name": "leg", "bones": ["upper", "lower"], "target": "goal"},
               {"name": "look", "bones": ["single"], "target": "aim"}]})");
    ASSERT_TRUE(data);
    SkeletonPtr skeleton = makeSkeleton(data);
    spSkeleton_updateWorldTransform(skeleton.get());
    const spBone* lower = skeleton->bones[2];
    // The tip of the lower bone lies on the goal.
    const float tipX = lower->worldX + lower->m00 * 10, tipY = lower->worldY + lower->m10 * 10;
    EXPECT_NEAR(tipX, 10, 1e-3f);
    EXPECT_NEAR(tipY, 0, 1e-3f);
    // Bend positive: an equilateral triangle, the elbow turned below the line.
    EXPECT_NEAR(skeleton->bones[1]->rotationIK, -60, 1e-2f);
    EXPECT_NEAR(lower->rotationIK, 120, 1e-2f);
    EXPECT_NEAR(lower->worldY, -10 * std::sin(60 * 0.017453292f), 1e-3f);
    // One bone turns to face its target straight up from it.
    EXPECT_NEAR(skeleton->bones[4]->rotationIK, 90, 1e-3f);

    // Mix 0 leaves the setup rotations.
    skeleton->ikConstraints[0]->mix = 0;
    spSkeleton_updateWorldTransform(skeleton.get());
    EXPECT_EQ(skeleton->bones[1]->rotationIK, 0);
    EXPECT_EQ(skeleton->bones[2]->rotationIK, 0);
}

TEST(SkeletonPose, TwoBoneIkWithoutChildLengthTurnsOnlyTheChild) {
    DataPtr data = readSkeleton(R"({"bones": [{"name": "root"}, {"name": "p", "parent": "root", "rotation": 5},
        {"name": "c", "parent": "p", "x": 10}, {"name": "goal", "parent": "root", "x": 0, "y": 10}],
        "ik": [{"name": "k", "bones": ["p", "c"], "target": "goal"}]})");
    SkeletonPtr skeleton = makeSkeleton(data);
    spSkeleton_updateWorldTransform(skeleton.get());
    EXPECT_EQ(skeleton->bones[1]->rotationIK, 5);
    EXPECT_NEAR(skeleton->bones[2]->rotationIK, 90 - 5, 1e-3f);
}

const char* const kSkins = R"({"bones": [{"name": "root"}],
    "slots": [{"name": "head", "bone": "root", "attachment": "face"},
              {"name": "hat", "bone": "root", "attachment": "cap"},
              {"name": "hand", "bone": "root"}],
    "skins": {"default": {"head": {"face": {}}, "hat": {"cap": {}}, "hand": {"sword": {}}},
              "red": {"head": {"face": {"path": "redface"}}, "hand": {"sword": {"path": "redsword"}}},
              "blue": {"head": {"face": {"path": "blueface"}}}}})";

const char* nameOf(const spSlot* slot) {
    if (!slot->attachment) return "none";
    auto* region = reinterpret_cast<const spRegionAttachment*>(slot->attachment);
    return region->path;
}

TEST(SkeletonPose, SkinsReplaceOnlyWhatCameFromTheOldSkin) {
    DataPtr data = readSkeleton(kSkins);
    ASSERT_TRUE(data);
    SkeletonPtr skeleton = makeSkeleton(data);
    spSlot** slots = skeleton->slots;
    EXPECT_STREQ(nameOf(slots[0]), "face");
    EXPECT_STREQ(nameOf(slots[1]), "cap");
    EXPECT_STREQ(nameOf(slots[2]), "none");

    // None leaves the slots; a first skin shows its setup attachments where it has them.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton.get(), nullptr), 1);
    EXPECT_STREQ(nameOf(slots[0]), "face");
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton.get(), "RED"), 0);
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton.get(), "red"), 1);
    EXPECT_STREQ(nameOf(slots[0]), "redface");
    EXPECT_STREQ(nameOf(slots[1]), "cap");

    ASSERT_EQ(spSkeleton_setAttachment(skeleton.get(), "hand", "sword"), 1);
    EXPECT_STREQ(nameOf(slots[2]), "redsword");
    // Blue has a face but no sword: the red sword stays, the face changes.
    spSkeleton_setSkinByName(skeleton.get(), "blue");
    EXPECT_STREQ(nameOf(slots[0]), "blueface");
    EXPECT_STREQ(nameOf(slots[2]), "redsword");
    // Attachments fall back to the default skin.
    EXPECT_EQ(spSkeleton_setAttachment(skeleton.get(), "hand", "sword"), 1);
    EXPECT_STREQ(nameOf(slots[2]), "sword");

    EXPECT_EQ(spSkeleton_setAttachment(skeleton.get(), "nothing", "sword"), 0);
    EXPECT_EQ(spSkeleton_setAttachment(skeleton.get(), "hand", "spear"), 0);
    EXPECT_STREQ(nameOf(slots[2]), "sword");
    EXPECT_EQ(spSkeleton_setAttachment(skeleton.get(), "hand", nullptr), 1);
    EXPECT_STREQ(nameOf(slots[2]), "none");

    spSkeleton_setSlotsToSetupPose(skeleton.get());
    EXPECT_STREQ(nameOf(slots[0]), "blueface");
}

TEST(SkeletonPose, WorldVerticesOfEveryDrawableKind) {
    DataPtr data = readSkeleton(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 10,
        "rotation": 90}],
        "slots": [{"name": "r", "bone": "b", "attachment": "r"}, {"name": "m", "bone": "b", "attachment": "m"},
                  {"name": "s", "bone": "root", "attachment": "s"}],
        "skins": {"default": {"r": {"r": {"width": 2, "height": 4}},
            "m": {"m": {"type": "mesh", "vertices": [1, 0, 0, 1], "uvs": [0, 0, 1, 1], "triangles": []}},
            "s": {"s": {"type": "skinnedmesh", "uvs": [0, 0, 1, 1], "triangles": [],
                "vertices": [2, 0, 1, 0, 0.5, 1, 1, 0, 0.5, 1, 0, 0.5, 0, 1]}}}}})");
    ASSERT_TRUE(data);
    SkeletonPtr skeleton = makeSkeleton(data);
    skeleton->x = 100;
    skeleton->y = 200;
    spSkeleton_updateWorldTransform(skeleton.get());

    float quad[8];
    spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(skeleton->slots[0]->attachment),
                                            skeleton->slots[0]->bone, quad);
    // Corner 1 (-1, -2) in a bone turned a quarter: (2, -1) from the bone at (110, 200).
    EXPECT_NEAR(quad[0], 112, kTolerance);
    EXPECT_NEAR(quad[1], 199, kTolerance);

    float mesh[4];
    auto* meshAttachment = reinterpret_cast<spMeshAttachment*>(skeleton->slots[1]->attachment);
    spMeshAttachment_computeWorldVertices(meshAttachment, skeleton->slots[1], mesh);
    EXPECT_NEAR(mesh[0], 110, kTolerance);
    EXPECT_NEAR(mesh[1], 201, kTolerance);
    // Deformed vertices of the mesh's own count replace the setup ones; of another count they do not.
    spSlot* slot = skeleton->slots[1];
    slot->attachmentVertices = static_cast<float*>(spCalloc(4, sizeof(float), __FILE__, __LINE__));
    slot->attachmentVerticesCapacity = 4;
    slot->attachmentVerticesCount = 4;
    slot->attachmentVertices[0] = 3;
    spMeshAttachment_computeWorldVertices(meshAttachment, slot, mesh);
    EXPECT_NEAR(mesh[1], 203, kTolerance);
    slot->attachmentVerticesCount = 2;
    spMeshAttachment_computeWorldVertices(meshAttachment, slot, mesh);
    EXPECT_NEAR(mesh[1], 201, kTolerance);

    float skinned[4];
    auto* skinnedAttachment = reinterpret_cast<spSkinnedMeshAttachment*>(skeleton->slots[2]->attachment);
    spSkinnedMeshAttachment_computeWorldVertices(skinnedAttachment, skeleton->slots[2], skinned);
    // Half on the root at (1, 0), half on b at (1, 0) along it: (0.5, 0) + (5, 0.5).
    EXPECT_NEAR(skinned[0], 105.5f, kTolerance);
    EXPECT_NEAR(skinned[1], 200.5f, kTolerance);
    // One bone of full weight: the vertex in the root's frame.
    EXPECT_NEAR(skinned[2], 100.5f, kTolerance);
    // Offsets of another count than the weighted pairs are not used.
    spSlot* skinnedSlot = skeleton->slots[2];
    skinnedSlot->attachmentVertices = static_cast<float*>(spCalloc(2, sizeof(float), __FILE__, __LINE__));
    skinnedSlot->attachmentVerticesCapacity = 2;
    skinnedSlot->attachmentVerticesCount = 2;
    skinnedSlot->attachmentVertices[0] = 50;
    spSkinnedMeshAttachment_computeWorldVertices(skinnedAttachment, skinnedSlot, skinned);
    EXPECT_NEAR(skinned[0], 105.5f, kTolerance);
}

TEST(SkeletonPose, RegionCornersAndTextureCoordinates) {
    spRegionAttachment* region = spRegionAttachment_create("r");
    region->width = 10;
    region->height = 20;
    region->regionWidth = region->regionOriginalWidth = 5;
    region->regionHeight = region->regionOriginalHeight = 5;
    region->x = 1;
    spRegionAttachment_updateOffset(region);
    const float corners[] = {-4, -10, -4, 10, 6, 10, 6, -10};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(region->offset[i], corners[i], kTolerance) << i;
    spRegionAttachment_setUVs(region, 0, 0, 1, 1, 1);
    EXPECT_EQ(region->uvs[0], 1);
    EXPECT_EQ(region->uvs[1], 1);
    EXPECT_EQ(region->uvs[4], 0);
    EXPECT_EQ(region->uvs[5], 0);
    spAttachment_dispose(&region->super);
}

TEST(SkeletonPose, SkeletonDataWithoutBonesIsRefused) {
    spSkeletonData* empty = spSkeletonData_create();
    EXPECT_EQ(spSkeleton_create(empty), nullptr);
    EXPECT_EQ(spSkeleton_create(nullptr), nullptr);
    spSkeletonData_dispose(empty);
}

} // namespace skeleton_pose_test
