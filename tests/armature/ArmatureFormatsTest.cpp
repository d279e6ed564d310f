// The three file forms of armature data: the generator's fixtures register equal records in every form,
// and each form's own rules (defaults, versions, units, positions of children) hold on small files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "armature/ArmatureTestSupport.h"
#include "kit/LogCapture.h"
#include "support/BinaryJsonWriter.h"

using namespace talvik2d;
using namespace talvikstudio;
using namespace armaturetest;

namespace {

class ArmatureFormatsTest : public ArmatureTest {
protected:
    // Loads one file, returns the text of what it registered under the name, then removes the file again.
    std::string recordsOf(const std::string& file, const std::string& name = "hero") {
        registry()->addArmatureFileInfo(file);
        std::string text = describeArmature(registry()->getArmatureData(name)) + "\n" +
                           describeAnimation(registry()->getAnimationData(name));
        for (const char* texture : {"body", "arm", "head"})
            text += "\n" + describeTexture(registry()->getTextureData(texture));
        registry()->removeArmatureFileInfo(file);
        return text;
    }
    std::string binaryFile(const std::string& name, const std::string& json) {
        JsonValue value;
        EXPECT_TRUE(parseJson(json, &value)) << json;
        const std::vector<uint8_t> bytes = binaryjson::write(value, false);
        return writeScratch(name, std::string(bytes.begin(), bytes.end()));
    }
    MovementBoneData* movementBone(const std::string& animation, const std::string& movement, const std::string& bone) {
        AnimationData* a = registry()->getAnimationData(animation);
        MovementData* m = a ? a->getMovement(movement) : nullptr;
        return m ? m->getMovementBoneData(bone) : nullptr;
    }
    static std::vector<int> frameIds(MovementBoneData* bone) {
        std::vector<int> ids;
        if (bone)
            for (FrameData* f : bone->frameList) ids.push_back(f->frameID);
        return ids;
    }
};

TEST_F(ArmatureFormatsTest, TheThreeFormsOfTheFixtureRegisterEqualRecords) {
    const std::string xml = recordsOf("hero.xml");
    ASSERT_NE(xml.find("bone arm"), std::string::npos) << xml;
    // XML keeps no version: it matches the oldest JSON and binary forms.
    EXPECT_EQ(recordsOf("hero_v01.json"), xml);
    EXPECT_EQ(recordsOf("hero_v01.zxb"), xml);
    for (const char* version : {"01", "02", "11", "15"}) {
        const std::string json = recordsOf(std::string("hero_v") + version + ".json");
        EXPECT_EQ(recordsOf(std::string("hero_v") + version + ".zxb"), json) << version;
        EXPECT_NE(json.find("'step'"), std::string::npos) << version;
    }
    // From 1.1 on the frames carry colour; the later version takes its frames from "fi".
    EXPECT_NE(recordsOf("hero_v11.json").find("rgba(255,128,0,200)"), std::string::npos);
    EXPECT_EQ(recordsOf("hero_v02.json").find("rgba("), std::string::npos);
}

TEST_F(ArmatureFormatsTest, TheFixtureNamesItsSheetAndTheRegistryHoldsItsFrames) {
    registry()->addArmatureFileInfo("hero_v15.json");
    const ArmatureFileRecord record = registry()->getFileRecord("hero_v15.json");
    ASSERT_EQ(record.plistFiles.size(), 1u);
    EXPECT_EQ(record.plistFiles[0], "hero_sheet.plist");
    EXPECT_EQ(record.armatureNames, std::vector<std::string>{"hero"});
    EXPECT_EQ(record.textureNames, (std::vector<std::string>{"body", "arm", "head"}));
    SpriteFrame* arm = SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png");
    ASSERT_NE(arm, nullptr);
    const unsigned held = arm->getReferenceCount();
    EXPECT_EQ(ArmatureSpriteFrames::getInstance()->heldFrameCount("hero_sheet.plist"), 3u);
    registry()->removeArmatureFileInfo("hero_v15.json");
    EXPECT_EQ(registry()->getArmatureData("hero"), nullptr);
    EXPECT_EQ(registry()->getTextureData("arm"), nullptr);
    EXPECT_FALSE(ArmatureSpriteFrames::getInstance()->isTracked("hero_sheet.plist"));
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"), nullptr);
    (void)held;
    // Forgotten by the reader: loads again.
    registry()->addArmatureFileInfo("hero_v15.json");
    EXPECT_NE(registry()->getArmatureData("hero"), nullptr);
}

TEST_F(ArmatureFormatsTest, JsonRulesByVersionAndDefault) {
    const std::string doc = R"({"content_scale": 0.5,
      "armature_data": [{"name": "a", "bone_data": [{"name": "b", "x": 100, "y": -8,
         "display_data": [{"displayType": 0, "name": "s.png", "skin_data": [{"x": 4, "cX": 2}]},
                          {"displayType": 5, "name": "ignored"},
                          {"displayType": 2, "plist": "fx/fire.plist"},
                          {"displayType": 1, "name": "sword"}]}]}],
      "animation_data": [{"name": "a", "mov_data": [
         {"name": "m", "sc": 2, "lp": 1, "mov_bone_data": [{"name": "b", "frame_data": [{}, {"dr": 1}, {"dr": 1, "twEP": []}]}]},
         {"name": "n", "lp": false}, {"name": "o"}, {"name": "p", "lp": true}]}],
      "texture_data": [{"name": "t", "pX": 0.25, "contour_data": [{"vertex": [{"x": 1, "y": 2}, {"x": 3, "y": 4}]}]}]})";
    const std::string path = writeScratch("anim/hero.json", doc);
    // With and without the byte-order mark.
    for (const std::string& file : {path, writeScratch("anim/bom.ExportJson", "\xEF\xBB\xBF" + doc)}) {
        registry()->addArmatureFileInfo(file);
        ArmatureData* a = registry()->getArmatureData("a");
        ASSERT_NE(a, nullptr) << file;
        EXPECT_FLOAT_EQ(a->dataVersion, 0.1f);
        BoneData* b = a->getBoneData("b");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->x, 50);
        EXPECT_EQ(b->y, -4);
        ASSERT_EQ(b->displayDataList.size(), 4);
        auto* sprite = dynamic_cast<SpriteDisplayData*>(b->displayDataList.at(0));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->skinData.x, 2);
        EXPECT_EQ(sprite->skinData.scaleX, 2);
        EXPECT_EQ(sprite->skinData.skewX, 1) << "skin skews default to 1 in this form";
        EXPECT_EQ(b->displayDataList.at(1)->displayType, 5);
        EXPECT_EQ(b->displayDataList.at(1)->displayName, "");
        EXPECT_NE(dynamic_cast<SpriteDisplayData*>(b->displayDataList.at(1)), nullptr);
        EXPECT_EQ(b->displayDataList.at(2)->displayName, scratch + "/anim/fx/fire.plist");
        EXPECT_EQ(b->displayDataList.at(3)->displayName, "sword");
        EXPECT_EQ(b->displayDataList.at(3)->displayType, CS_DISPLAY_ARMATURE);

        AnimationData* animation = registry()->getAnimationData("a");
        MovementData* m = animation->getMovement("m");
        EXPECT_EQ(m->scale, 2);
        EXPECT_EQ(m->duration, 0);
        EXPECT_FALSE(m->loop) << "a number is not true";
        EXPECT_FALSE(animation->getMovement("n")->loop);
        EXPECT_TRUE(animation->getMovement("o")->loop);
        EXPECT_TRUE(animation->getMovement("p")->loop);
        MovementBoneData* bone = m->getMovementBoneData("b");
        EXPECT_EQ(frameIds(bone), (std::vector<int>{0, 1, 2, 3})) << "durations accumulate, a closing frame follows";
        EXPECT_EQ(bone->duration, 3);
        EXPECT_EQ(bone->frameList.at(2)->easingParams, nullptr);
        EXPECT_EQ(bone->frameList.at(2)->easingParamNumber, 0);

        TextureData* t = registry()->getTextureData("t");
        EXPECT_EQ(t->pivotX, 0.25f);
        EXPECT_EQ(t->pivotY, 0.0f);
        ASSERT_EQ(t->contourDataList.size(), 1);
        EXPECT_EQ(t->contourDataList.at(0)->vertexList, (std::vector<Vec2>{{3, 4}, {1, 2}}));
        registry()->removeArmatureFileInfo(file);
    }

    // Frames follow the version of the last armature read: "fi", no closing frame, colour objects.
    registry()->addArmatureFileInfo(writeScratch("versions.json", R"({
      "armature_data": [{"name": "old", "version": 0.2}, {"name": "new", "version": 1.5}],
      "animation_data": [{"name": "new", "mov_data": [{"name": "m", "mov_bone_data": [{"name": "b", "frame_data": [
          {"fi": 4, "dr": 9, "color": {"r": 10}, "twEP": [0.5, 1.5]}, {"fi": 8, "kX": 3}, {"fi": 9, "kX": -3}]}]}]}]})"));
    MovementBoneData* bone = movementBone("new", "m", "b");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(frameIds(bone), (std::vector<int>{4, 8, 9}));
    EXPECT_EQ(bone->frameList.at(0)->duration, 1);
    EXPECT_TRUE(bone->frameList.at(0)->isUseColorInfo);
    EXPECT_EQ(bone->frameList.at(0)->r, 10);
    EXPECT_EQ(bone->frameList.at(0)->g, 255);
    ASSERT_EQ(bone->frameList.at(0)->easingParamNumber, 2);
    EXPECT_EQ(bone->frameList.at(0)->easingParams[1], 1.5f);
    EXPECT_EQ(bone->frameList.at(1)->skewX, 3) << "no unwrapping from version 1.0 on";
    EXPECT_FLOAT_EQ(registry()->getArmatureData("old")->dataVersion, 0.2f);

    // A document that does not parse registers nothing.
    registry()->addArmatureFileInfo(writeScratch("broken.json", R"({"armature_data": [{"name": "x")"));
    EXPECT_EQ(registry()->getArmatureData("x"), nullptr);
}

TEST_F(ArmatureFormatsTest, XmlRulesOfUnitsVersionsAndParents) {
    registry()->addArmatureFileInfo(writeScratch("units.xml", R"(<skeleton version="1.9">
<armatures><armature name="a">
  <b name="root" z="3"><d name="r.png" isArmature="0"/><d name="child" isArmature="1"/><d name="y" isArmature="yes"/></b>
  <b name="leaf" parent="root"/>
</armature></armatures>
<animations><animation name="a">
  <mov name="m" dr="9" to="2" lp="0" twE="2">
    <b name="root" dl="2"><f x="5" y="10" kX="90" kY="90" dr="2" twE="2" bd="5"/><f dr="3" twE="NaN" bd="4">
       <colorTransform a="0" aM="100"/></f><f dr="4" twE="7"><colorTransform aM="50"/></f></b>
    <b name="root" dl="9"><f dr="1"/></b>
    <b name="leaf" dl="0.5"><f x="6" y="10" dr="2"/><f x="20" dr="7"/></b>
    <b name="lone" dl="-1"><f kX="171.887339" dr="1"/><f kX="-171.887339" dr="1"/></b>
  </mov>
</animation></animations>
<TextureAtlas><SubTexture name="t" pX="10" pY="30" width="40" height="40">
  <con><con_vt x="1" y="2"/><con_vt x="3" y="4"/></con></SubTexture></TextureAtlas>
</skeleton>)"));
    ArmatureData* a = registry()->getArmatureData("a");
    ASSERT_NE(a, nullptr);
    BoneData* root = a->getBoneData("root");
    EXPECT_EQ(root->zOrder, 3);
    ASSERT_EQ(root->displayDataList.size(), 3);
    EXPECT_EQ(root->displayDataList.at(0)->displayType, CS_DISPLAY_SPRITE);
    EXPECT_EQ(root->displayDataList.at(1)->displayType, CS_DISPLAY_ARMATURE);
    EXPECT_EQ(root->displayDataList.at(2)->displayType, CS_DISPLAY_SPRITE);
    EXPECT_EQ(a->getBoneData("leaf")->parentName, "root");

    MovementData* m = registry()->getAnimationData("a")->getMovement("m");
    EXPECT_EQ(m->tweenEasing, 3) << "2 is stored as 3";
    EXPECT_EQ(m->durationTo, 2);
    EXPECT_FALSE(m->loop);
    MovementBoneData* rootBone = m->getMovementBoneData("root");
    EXPECT_EQ(rootBone->delay, 1) << "the repeated element is not read";
    EXPECT_EQ(frameIds(rootBone), (std::vector<int>{0, 2, 5, 9}));
    EXPECT_EQ(rootBone->duration, 9);
    FrameData* f0 = rootBone->frameList.at(0);
    EXPECT_NEAR(f0->skewX, 1.5707964f, 1e-6);
    EXPECT_NEAR(f0->skewY, -1.5707964f, 1e-6);
    EXPECT_EQ(f0->y, -10);
    EXPECT_EQ(f0->tweenEasing, 3);
    EXPECT_EQ(f0->blendFunc.dst, 0x301u);
    FrameData* f1 = rootBone->frameList.at(1);
    EXPECT_EQ(f1->tweenEasing, 0);
    EXPECT_EQ(f1->blendFunc.dst, 0x303u);
    EXPECT_EQ(f1->a, 254) << "2.55 x 100 lies just below 255";
    EXPECT_EQ(rootBone->frameList.at(2)->a, 227);
    EXPECT_EQ(rootBone->frameList.at(2)->tweenEasing, 7);
    EXPECT_EQ(rootBone->frameList.at(3)->a, 227) << "the closing frame copies the last";
    EXPECT_NE(rootBone->frameList.at(3), rootBone->frameList.at(2));

    MovementBoneData* leaf = m->getMovementBoneData("leaf");
    EXPECT_FLOAT_EQ(leaf->delay, -0.5f);
    // Relative to the parent's frame at the same time: the first one, at (5, -10) and turned a quarter
    // clockwise, so the step (1, 0) in the armature's frame is (0, 1) in the parent's, turned back.
    EXPECT_NEAR(leaf->frameList.at(0)->x, 0, 1e-4);
    EXPECT_NEAR(leaf->frameList.at(0)->y, 1, 1e-4);
    EXPECT_NEAR(leaf->frameList.at(0)->skewX, -1.5707964f, 1e-4);
    // The second frame falls in the parent's second one, which neither moves nor turns.
    EXPECT_NEAR(leaf->frameList.at(1)->x, 20, 1e-4);
    EXPECT_NEAR(leaf->frameList.at(1)->skewX, 0, 1e-4);
    MovementBoneData* lone = m->getMovementBoneData("lone");
    EXPECT_EQ(lone->delay, -1);
    EXPECT_NEAR(lone->frameList.at(0)->skewX, 3.0f - 6.2831855f, 1e-4) << "unwrapped towards its successor";
    EXPECT_NEAR(lone->frameList.at(1)->skewX, -3.0f, 1e-4);

    TextureData* t = registry()->getTextureData("t");
    EXPECT_EQ(t->pivotX, 0.25f);
    EXPECT_EQ(t->pivotY, 0.25f);
    EXPECT_EQ(t->contourDataList.at(0)->vertexList, (std::vector<Vec2>{{1, -2}, {3, -4}}));

    // Version 2.0 takes only the new attribute names.
    registry()->addArmatureFileInfo(writeScratch("v2.xml", R"(<s version="2.0"><animations><animation name="v">
      <mov name="m"><b name="b"><f x="1" talvik2d_x="7" talvik2d_y="3" dr="1"/></b></mov></animation></animations>
      <TextureAtlas><SubTexture name="v2" pX="99" talvik2d_pX="5" width="10" height="10"/></TextureAtlas></s>)"));
    FrameData* f = movementBone("v", "m", "b")->frameList.at(0);
    EXPECT_EQ(f->x, 7);
    EXPECT_EQ(f->y, -3);
    EXPECT_EQ(registry()->getTextureData("v2")->pivotX, 0.5f);

    // Text that does not parse, or without a root element, registers nothing.
    registry()->addArmatureFileInfo(writeScratch("broken.xml", "<skeleton><armatures><armature name=\"z\">"));
    EXPECT_EQ(registry()->getArmatureData("z"), nullptr);
}

TEST_F(ArmatureFormatsTest, BinaryRulesOfPositionsTextsAndVersions) {
    registry()->addArmatureFileInfo(binaryFile("pos.zxb", R"({
      "armature_data": [{"skip": "x", "version": "1.5", "name": "hero", "bone_data": [
          {"name": "b", "x": "4", "color": {"a": "1", "r": "2", "g": "3"},
           "display_data": [{"name": "sword", "displayType": "1"}, {"displayType": "0", "name": "dropped"},
                            {"name": "s", "displayType": "0", "skin_data": [{"x": "3", "kX": "0.5"}]}]}]}],
      "animation_data": [{"name": "hero", "mov_data": [
          {"name": "l0", "lp": "0"}, {"name": "lt", "lp": "true"}, {"name": "le", "lp": ""}, {"name": "l1", "lp": "1"},
          {"name": "none", "mov_bone_data": [{"name": "b", "frame_data": [
              {"fi": "3", "twE": "3", "twEP": ["0.1", "0.2", "0.3", "0.4"]}, {"fi": "6"}]}]}]}]})"));
    ArmatureData* a = registry()->getArmatureData("hero");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->dataVersion, 1.5f);
    BoneData* b = a->getBoneData("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, 4);
    EXPECT_TRUE(b->isUseColorInfo) << "three children: the flag without the colour";
    EXPECT_EQ(b->r, 255);
    ASSERT_EQ(b->displayDataList.size(), 2) << "a display whose second child is not the type is dropped";
    EXPECT_EQ(b->displayDataList.at(0)->displayName, "sword");
    EXPECT_EQ(b->displayDataList.at(0)->displayType, CS_DISPLAY_ARMATURE);
    auto* s = dynamic_cast<SpriteDisplayData*>(b->displayDataList.at(1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->skinData.x, 3);
    EXPECT_EQ(s->skinData.skewX, 0.5f);
    EXPECT_EQ(s->skinData.skewY, 0) << "skin skews default to 0 in this form";

    AnimationData* animation = registry()->getAnimationData("hero");
    EXPECT_FALSE(animation->getMovement("l0")->loop);
    EXPECT_FALSE(animation->getMovement("lt")->loop);
    EXPECT_FALSE(animation->getMovement("le")->loop);
    EXPECT_TRUE(animation->getMovement("l1")->loop);
    EXPECT_TRUE(animation->getMovement("none")->loop);
    MovementBoneData* bone = movementBone("hero", "none", "b");
    EXPECT_EQ(frameIds(bone), (std::vector<int>{3, 6}));
    EXPECT_EQ(bone->frameList.at(0)->tweenEasing, 3) << "no mapping of 2 to 3 here";
    ASSERT_EQ(bone->frameList.at(0)->easingParamNumber, 4);
    EXPECT_FLOAT_EQ(bone->frameList.at(0)->easingParams[3], 0.4f);

    registry()->addArmatureFileInfo(binaryFile("old.zxb", R"({
      "armature_data": [{"skip": "x", "version": "0.2", "name": "old"}],
      "animation_data": [{"name": "old", "mov_data": [{"name": "m", "mov_bone_data": [
          {"name": "b", "frame_data": [{"dr": "2"}, {"dr": "3", "x": "8"}]}]}]}]})"));
    bone = movementBone("old", "m", "b");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(frameIds(bone), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(bone->duration, 5);
    EXPECT_EQ(bone->frameList.at(2)->x, 8);
    EXPECT_NE(bone->frameList.at(2), bone->frameList.at(1));

    // A damaged container registers nothing.
    registry()->addArmatureFileInfo(writeScratch("damaged.zxb", std::string(40, '\x7f')));
    EXPECT_EQ(registry()->getArmatureDatas().size(), 2u);
}

TEST_F(ArmatureFormatsTest, RegistryRecordsPerFile) {
    ArmatureData* fromX = ArmatureData::create();
    ArmatureData* fromY = ArmatureData::create();
    registry()->addArmatureData("same", fromX, "x.json");
    registry()->addArmatureData("same", fromY, "y.json");
    EXPECT_EQ(registry()->getArmatureData("same"), fromY) << "the last registration wins";
    registry()->removeArmatureFileInfo("x.json");
    EXPECT_EQ(registry()->getArmatureData("same"), nullptr);
    registry()->removeArmatureFileInfo("y.json");
    EXPECT_FALSE(registry()->hasFileRecord("y.json"));

    registry()->addTextureData("t", TextureData::create());
    EXPECT_EQ(registry()->getFileRecord("").textureNames, std::vector<std::string>{"t"});
    registry()->addArmatureData("null", nullptr, "n.json");
    EXPECT_TRUE(registry()->getFileRecord("n.json").armatureNames.empty()) << "null registers nothing";

    // The form with an explicit sheet lists it per call and holds its frames once.
    const std::string plist = fixtureDir() + "/hero_sheet.plist", png = fixtureDir() + "/hero_sheet.png";
    registry()->addArmatureFileInfo(png, plist, "hero.xml");
    registry()->addArmatureFileInfo(png, plist, "hero.xml");
    EXPECT_FALSE(registry()->isAutoLoadSpriteFile());
    EXPECT_EQ(registry()->getFileRecord("hero.xml").plistFiles.size(), 2u);
    SpriteFrame* body = SpriteFrameCache::getInstance()->getSpriteFrameByName("body.png");
    ASSERT_NE(body, nullptr);
    const unsigned refs = body->getReferenceCount();
    // init empties the maps but keeps the records: removing the file still removes its sheet.
    registry()->init();
    EXPECT_EQ(registry()->getArmatureData("hero"), nullptr);
    EXPECT_TRUE(registry()->hasFileRecord("hero.xml"));
    body->retain();
    registry()->removeArmatureFileInfo("hero.xml");
    EXPECT_EQ(body->getReferenceCount(), refs - 1) << "held once, released once";
    body->release();

    // The same path twice reads once; capitals in the extension are read; other extensions are not.
    registry()->addArmatureFileInfo("hero.xml");
    registry()->removeArmatureData("hero");
    registry()->addArmatureFileInfo("hero.xml");
    EXPECT_EQ(registry()->getArmatureData("hero"), nullptr);
    EXPECT_TRUE(registry()->isAutoLoadSpriteFile());
    const std::string upper = writeScratch("Upper.XML", readFileText(fixtureDir() + "/hero.xml"));
    registry()->addArmatureFileInfo(upper);
    EXPECT_NE(registry()->getArmatureData("hero"), nullptr);
    registry()->removeArmatureFileInfo(upper);
    registry()->addArmatureFileInfo(writeScratch("hero.txt", readFileText(fixtureDir() + "/hero.xml")));
    EXPECT_EQ(registry()->getArmatureData("hero"), nullptr);

    // After destroyInstance the registry starts empty and files load again.
    ArmatureDataManager::destroyInstance();
    EXPECT_EQ(registry()->getArmatureData("hero"), nullptr);
    registry()->addArmatureFileInfo("hero.xml");
    EXPECT_NE(registry()->getArmatureData("hero"), nullptr);
}

} // namespace

namespace {

// The binary form finds its lists by offset: 35 KB whose movement bones name the same lists would make 16.6
// million key frames. It visits far more records than its size allows, so it registers nothing and says so
// by name; the fixtures of every version register as before.
TEST_F(ArmatureFormatsTest, BinaryFilesNamingListsOverAndOverAreRefusedByName) {
    const std::string shared =
        writeScratch("lists-shared.zxb",
                     readFileText(std::string(TALVIK_FIXTURES_DIR) + "/fuzz/armature_binary/lists-shared-by-offset"));
    const struct {
        std::string file;
        bool refused;
    } cases[] = {{shared, true}, {"hero_v01.zxb", false}, {"hero_v11.zxb", false}, {"hero_v15.zxb", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string log = testkit::capturedLog([&] { registry()->addArmatureFileInfo(c.file); });
        EXPECT_EQ(log.find(c.file + " refused: more than ") != std::string::npos, c.refused) << log;
        EXPECT_EQ(registry()->getArmatureDatas().empty(), c.refused);
        EXPECT_EQ(registry()->getAnimationDatas().empty(), c.refused);
        registry()->removeArmatureFileInfo(c.file);
    }
}

} // namespace
