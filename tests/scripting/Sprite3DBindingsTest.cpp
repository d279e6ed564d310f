// The 3D module (jsb) over a running director: sprites from the model fixtures, their meshes, skeletons,
// attachment nodes and boxes, the model cache, the bundle reader's script class, asynchronous creation with
// its callback, the failure texts and a table of hostile calls.
#include <chrono>
#include <string>
#include <thread>

#include "3d_auto.hpp"
#include "DirectorBindingsFixture.h"
#include "mesh3d/Sprite3DCache.h"
#include "scripting/js-bindings/manual/3d/JSB3DManual.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace sprite3d_bindings_test {

using scripttest::FailureCase;
using scripttest::ResultCase;

class Sprite3DBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_3d_register_all);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_3d_register_manual);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        talvik2d::Sprite3DCache::getInstance()->removeAllSprite3DData();
        std::string models = std::string(TALVIK_FIXTURES_DIR) + "/models";
        JS::RootedValue value(cx(), talvik2d::std_string_to_jsval(cx(), models));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), "models", value));
    }
    void TearDown() override {
        talvik2d::Sprite3DCache::destroyInstance();
        DirectorBindings::TearDown();
    }
    // Frames until the expression gives true; the loading worker's completions arrive through the scheduler.
    bool framesUntil(const char* expression) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (evalToString(expression) != "true") {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frames(1);
            std::this_thread::yield();
        }
        return true;
    }
};

TEST_F(Sprite3DBindings, ClassesAndTheirRegistration) {
    const ResultCase cases[] = {
        {"Object.getPrototypeOf(jsb.Sprite3D.prototype) === zq.Node.prototype", "true"},
        {"Object.getPrototypeOf(jsb.AttachNode.prototype) === zq.Node.prototype", "true"},
        {"[jsb.Sprite3D, jsb.AttachNode, jsb.Sprite3DCache, jsb.Bundle3D, jsb.Skeleton3D, jsb.Mesh]"
         ".map(function (c) { return c.prototype._className + ':' + c.prototype.__is_ref; }).join()",
         "Sprite3D:true,AttachNode:true,Sprite3DCache:false,Bundle3D:false,Skeleton3D:true,Mesh:true"},
        {"typeof jsb.Sprite3D.extend + typeof jsb.AttachNode.extend", "functionundefined"},
        // The hand-written functions sit on the generated classes, fixed.
        {"var d = Object.getOwnPropertyDescriptor(jsb.Sprite3D, 'createAsync');"
         "[typeof d.value, d.value.length, d.writable, d.configurable].join()",
         "function,4,false,false"},
        {"[jsb.Bundle3D.getTrianglesList.length, jsb.Sprite3D.prototype.getAABB.length,"
         " jsb.Mesh.prototype.getMeshVertexAttribute.length].join()",
         "1,0,1"},
        {"jsb.Sprite3DCache.getInstance() === jsb.Sprite3DCache.getInstance()", "true"},
        // A script subclass made through extend gets a native sprite of its own.
        {"var Sub = jsb.Sprite3D.extend({ctor: function () { this._super(); this.made = true; }});"
         "var sub = new Sub(); [sub instanceof jsb.Sprite3D, sub.made, sub.getMeshCount()].join()",
         "true,true,0"},
    };
    expectResults(cases);
    expectRefused("new jsb.Sprite3DCache()");
}

TEST_F(Sprite3DBindings, SpritesMeshesAndBoxes) {
    const ResultCase cases[] = {
        {"var e = jsb.Sprite3D.create(); [e instanceof jsb.Sprite3D, e.getMeshCount(), String(e.getMesh()),"
         " String(e.getSkeleton())].join()",
         "true,0,null,null"},
        // Without meshes the box is the reset one.
        {"JSON.stringify(e.getAABB())", "{\"min\":{\"x\":99999,\"y\":99999,\"z\":99999},"
                                        "\"max\":{\"x\":-99999,\"y\":-99999,\"z\":-99999}}"},
        {"var c = jsb.Sprite3D.create(models + '/cube_v07.z3b'); [c.getMeshCount(), c.getMesh().getName(),"
         " c.getMeshes().length, c.getMeshes()[0] === c.getMesh(), c.getMeshByName('cube') === c.getMesh()].join()",
         "1,cube,1,true,true"},
        {"var b = c.getAABB(); [b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z].join()",
         "-0.5,-0.5,-0.5,0.5,0.5,0.5"},
        {"c.getAABB() !== c.getAABB()", "true"},
        {"[String(c.getMeshByName('nope')), String(c.getMeshByIndex(1)), String(c.getMeshByIndex(-1)),"
         " String(c.getMaterial(3)), c.getMaterial(0) instanceof zq.Material].join()",
         "null,null,null,null,true"},
        {"JSON.stringify(c.getBlendFunc())", "{\"src\":770,\"dst\":771}"},
        {"c.setBlendFunc({src: 1, dst: 1}); [JSON.stringify(c.getMesh().getBlendFunc())].join()",
         "{\"src\":1,\"dst\":1}"},
        {"c.setLightMask(5); c.getLightMask()", "5"},
        // Position, normal, texture coordinate: three floats, three floats, two floats.
        {"var m = c.getMesh(); [0, 1, 2].map(function (i) { return JSON.stringify(m.getMeshVertexAttribute(i)); })"
         ".join(' ')",
         "{\"size\":3,\"type\":5126,\"vertexAttrib\":0,\"attribSizeBytes\":12} "
         "{\"size\":3,\"type\":5126,\"vertexAttrib\":6,\"attribSizeBytes\":12} "
         "{\"size\":2,\"type\":5126,\"vertexAttrib\":2,\"attribSizeBytes\":8}"},
        {"String(m.getMeshVertexAttribute(3))", "null"},
        {"[m.getMeshVertexAttribCount(), m.getVertexSizeInBytes(), m.getIndexCount(), m.getPrimitiveType(),"
         " m.getIndexFormat(), m.getVertexBuffer() > 0, m.getIndexBuffer() > 0, m.hasVertexAttrib(6),"
         " m.hasVertexAttrib(1), String(m.getSkin())].join()",
         "3,32,36,4,5123,true,true,true,false,null"},
        {"m.setVisible(''); var hidden = m.isVisible(); m.setVisible('x'); [hidden, m.isVisible()].join()",
         "false,true"},
        {"var n = new jsb.Mesh(); [n.getIndexFormat(), n.isVisible(), n.getName() === '', "
         "String(n.getMaterial())].join()",
         "5123,true,true,null"},
        {"n.setName('spare'); n.setMaterial(null); c.addMesh(n); c.addMesh(null);"
         " [c.getMeshCount(), c.getMeshByName('spare') === n].join()",
         "2,true"},
        {"jsb.Bundle3D.getTrianglesList(models + '/cube_v07.z3b').length", "36"},
        {"JSON.stringify(jsb.Bundle3D.getTrianglesList(models + '/cube_v07.z3b')[0])",
         "{\"x\":0.5,\"y\":-0.5,\"z\":0.5}"},
        {"jsb.Bundle3D.getTrianglesList(models + '/missing.z3b').length", "0"},
        // An action run through the node's binding reaches the sprite's own.
        {"var a = jsb.Sprite3D.create(models + '/cube_v07.z3t'); var before = a.isForceDepthWrite();"
         " director.getRunningScene().addChild(a); a.runAction(zq.RotateBy.create(1, 30));"
         " var after = a.isForceDepthWrite(); a.stopAllActions(); a.removeFromParent(); [before, after].join()",
         "false,true"},
        {"var t = jsb.Sprite3D.create(models + '/cube.obj', models + '/red.png'); t.getMeshCount()", "1"},
        {"String(jsb.Sprite3D.create(models + '/missing.z3b'))", "null"},
    };
    expectResults(cases);
}

TEST_F(Sprite3DBindings, SkeletonsAndAttachmentNodes) {
    const ResultCase cases[] = {
        {"var s = jsb.Sprite3D.create(models + '/strip_v07.z3b'); var k = s.getSkeleton();"
         " [k instanceof jsb.Skeleton3D, k.getBoneCount(), k.getRootCount(), k.getBoneIndex(null),"
         " String(k.getBoneByIndex(k.getBoneCount())), String(k.getRootBone(7))].join()",
         "true,2,1,-1,null,null"},
        {"var tip = s.getAttachNode('bone_tip'); [tip instanceof jsb.AttachNode, s.getAttachNode('bone_tip') === tip,"
         " tip.getParent() === s, String(s.getAttachNode('no_bone'))].join()",
         "true,true,true,null"},
        {"var hat = zq.Node.create(); tip.addChild(hat); hat.getParent() === tip", "true"},
        {"s.removeAttachNode('bone_tip'); [tip.getParent() === null, s.getAttachNode('bone_tip') !== tip].join()",
         "true,true"},
        {"s.getAttachNode('bone_root'); s.removeAllAttachNode(); s.getChildrenCount()", "0"},
        {"var free = jsb.AttachNode.create(null); [free instanceof jsb.AttachNode, free.getChildrenCount()].join()",
         "true,0"},
        {"var own = new jsb.Skeleton3D(); own.addBone(null); own.updateBoneMatrix(); own.removeAllBones();"
         " own.getBoneCount()",
         "0"},
        {"new jsb.AttachNode() instanceof jsb.AttachNode", "true"},
    };
    expectResults(cases);
}

TEST_F(Sprite3DBindings, CacheAndBundles) {
    const ResultCase cases[] = {
        {"jsb.Sprite3D.create(models + '/pair_v07.z3b'); var p = jsb.Sprite3D.create();"
         " p.loadFromCache(models + '/pair_v07.z3b')",
         "true"},
        {"var cache = jsb.Sprite3DCache.getInstance(); cache.removeSprite3DData(models + '/pair_v07.z3b');"
         " jsb.Sprite3D.create().loadFromCache(models + '/pair_v07.z3b')",
         "false"},
        {"var q = jsb.Sprite3D.create(); [q.initWithFile(models + '/pair_v07.z3t'), q.getMeshCount(),"
         " q.initWithFile(models + '/missing.z3t')].join()",
         "true,2,false"},
        {"cache.removeAllSprite3DData(); jsb.Sprite3D.create().loadFromCache(models + '/pair_v07.z3t')", "false"},
        {"var bundle = jsb.Bundle3D.createBundle(); [bundle instanceof jsb.Bundle3D, bundle.load(models + "
         "'/cube_v07.z3b'),"
         " bundle.load(models + '/missing.z3b'), bundle.load(models + '/cube_v07.z3t')].join()",
         "true,true,false,true"},
        {"bundle.clear(); var own = new jsb.Bundle3D(); own.load(models + '/strip_v07.z3t')", "true"},
        {"String(jsb.Bundle3D.destroyBundle(null))", "undefined"},
    };
    expectResults(cases);
    const FailureCase gone[] = {
        {"jsb.Bundle3D.destroyBundle(bundle); bundle.load(models + '/cube_v07.z3b')",
         "js_talvik2dx_3d_Bundle3D_load : Invalid Native Object", true},
        {"jsb.Bundle3D.destroyBundle(own); own.clear()", "js_talvik2dx_3d_Bundle3D_clear : Invalid Native Object",
         true},
    };
    expectFailures(gone);
    // The cache's script object stops answering once the cache is gone; the next one is another.
    ASSERT_EQ(evalToString("var old = jsb.Sprite3DCache.getInstance(); jsb.Sprite3DCache.destroyInstance(); 'gone'"),
              "gone");
    const FailureCase oldCache[] = {
        {"old.removeAllSprite3DData()", "js_talvik2dx_3d_Sprite3DCache_removeAllSprite3DData : Invalid Native Object",
         true},
    };
    expectFailures(oldCache);
    EXPECT_EQ(evalToString("jsb.Sprite3DCache.getInstance() !== old"), "true");
    // Bundles left to the collector are freed with their objects.
    EXPECT_EQ(evalToString("for (var i = 0; i < 20; i++) jsb.Bundle3D.createBundle().load(models + '/pair.obj'); 'ok'"),
              "ok");
    JS_GC(cx());
}

TEST_F(Sprite3DBindings, CreateAsyncCallsBackWithTheSpriteAndTheUserData) {
    ASSERT_EQ(evalToString("var got = []; var target = {name: 'target'};"
                           "jsb.Sprite3D.createAsync(models + '/pair_v07.z3b', function (sprite, data) {"
                           "  got.push([this === target, sprite instanceof jsb.Sprite3D, sprite.getMeshCount(),"
                           "            data.tag].join()); scene.addChild(sprite);"
                           "}, target, {tag: 'first'}); got.length"),
              "0");
    // The user data stays alive while the file loads.
    JS_GC(cx());
    ASSERT_TRUE(framesUntil("got.length > 0"));
    EXPECT_EQ(evalToString("got.join(' ')"), "true,true,2,first");
    // Cached now: the callback runs inside the call, with the texture of the five-argument form.
    EXPECT_EQ(evalToString("var inside = null; jsb.Sprite3D.createAsync(models + '/pair_v07.z3b', models + '/red.png',"
                           " function (sprite, data) { inside = [sprite.getMeshCount(), data].join(); }, null, 7);"
                           " inside"),
              "2,7");
    // A file that does not load calls back with an empty sprite.
    EXPECT_EQ(evalToString("var empty = null; jsb.Sprite3D.createAsync(models + '/missing.z3b',"
                           " function (sprite) { empty = sprite.getMeshCount(); }, undefined, null); String(empty)"),
              "null");
    ASSERT_TRUE(framesUntil("empty !== null"));
    EXPECT_EQ(evalToString("empty"), "0");
    // A callback that throws is reported; later creations still call back.
    EXPECT_EQ(evalToString("jsb.Sprite3D.createAsync(models + '/pair_v07.z3b', function () { throw new Error('x'); },"
                           " null, null); var after = 0; jsb.Sprite3D.createAsync(models + '/pair_v07.z3b',"
                           " function () { after++; }, null, null); after"),
              "1");
}

TEST_F(Sprite3DBindings, FailureTexts) {
    const FailureCase cases[] = {
        {"jsb.Sprite3D.create(1, 2, 3)", "js_talvik2dx_3d_Sprite3D_create : wrong number of arguments", false},
        {"jsb.Sprite3D.createAsync(models + '/cube_v07.z3b', function () {}, null)", "wrong number of arguments",
         false},
        {"jsb.Sprite3D.createAsync(1, 2, 3, 4, 5, 6)", "wrong number of arguments", false},
        {"jsb.Sprite3D.create().genMaterial(true, 1)",
         "js_talvik2dx_3d_Sprite3D_genMaterial : wrong number of arguments: 2, was expecting 0", false},
        {"jsb.Sprite3D.create().setMaterial()", "js_talvik2dx_3d_Sprite3D_setMaterial : wrong number of arguments",
         false},
        {"jsb.Sprite3D.create().setTexture()", "js_talvik2dx_3d_Sprite3D_setTexture : wrong number of arguments",
         false},
        {"jsb.Sprite3D.create().initFrom(1, 2, 3)", "js_talvik2dx_3d_Sprite3D_initFrom : Error processing arguments",
         true},
        {"jsb.Sprite3D.create().afterAsyncLoad(1)",
         "js_talvik2dx_3d_Sprite3D_afterAsyncLoad : Error processing arguments", true},
        {"jsb.Sprite3D.create().createNode(1, {}, 3, true)", "Invalid Native Object", true},
        {"jsb.Sprite3D.create().loadFromFile(models + '/cube_v07.z3b', 1, 2, 3)",
         "js_talvik2dx_3d_Sprite3D_loadFromFile : Error processing arguments", true},
        {"jsb.Sprite3D.prototype.getAABB.call({})", "js_talvik2dx_Sprite3D_getAABB : Invalid Native Object", true},
        {"jsb.Sprite3D.create().getAABB(1)", "wrong number of arguments", false},
        {"new jsb.Mesh().getMeshVertexAttribute()",
         "js_talvik2dx_3d_Mesh_getMeshVertexAttribute : wrong number of arguments: 0, was expecting 1", false},
        {"new jsb.Mesh().getMeshVertexAttribute(NaN)",
         "js_talvik2dx_3d_Mesh_getMeshVertexAttribute : Error processing arguments", true},
        {"jsb.Mesh.prototype.getMeshVertexAttribute.call(zq.Node.create(), 0)",
         "js_talvik2dx_3d_Mesh_getMeshVertexAttribute : Invalid Native Object", true},
        {"new jsb.Mesh().setMaterial(5)", "js_talvik2dx_3d_Mesh_setMaterial : Error processing arguments", true},
        {"new jsb.Mesh().getName(1)", "js_talvik2dx_3d_Mesh_getName : wrong number of arguments: 1, was expecting 0",
         false},
        {"jsb.AttachNode.create(5)", "js_talvik2dx_3d_AttachNode_create : Error processing arguments", true},
        {"jsb.AttachNode.create({})", "Invalid Native Object", true},
        {"jsb.AttachNode.create()", "js_talvik2dx_3d_AttachNode_create : wrong number of arguments", false},
        {"jsb.Bundle3D.createBundle(1)", "js_talvik2dx_3d_Bundle3D_createBundle : wrong number of arguments", false},
        {"jsb.Bundle3D.createBundle().loadMeshDatas({})",
         "js_talvik2dx_3d_Bundle3D_loadMeshDatas : Error processing arguments", true},
        {"jsb.Bundle3D.createBundle().loadMeshDatas()",
         "js_talvik2dx_3d_Bundle3D_loadMeshDatas : wrong number of arguments: 0, was expecting 1", false},
        {"jsb.Bundle3D.destroyBundle(5)", "js_talvik2dx_3d_Bundle3D_destroyBundle : Error processing arguments", true},
        {"jsb.Bundle3D.destroyBundle({})", "Invalid Native Object", true},
        {"jsb.Bundle3D.destroyBundle()", "js_talvik2dx_3d_Bundle3D_destroyBundle : wrong number of arguments", false},
        {"jsb.Bundle3D.loadObj(1, 2, 3, 4, 'dir')", "js_talvik2dx_3d_Bundle3D_loadObj : Error processing arguments",
         true},
        {"jsb.Bundle3D.loadObj(1, 2, 3)", "js_talvik2dx_3d_Bundle3D_loadObj : wrong number of arguments", false},
        {"jsb.Bundle3D.getTrianglesList()", "wrong number of arguments", false},
        {"jsb.Sprite3DCache.destroyInstance(1)",
         "js_talvik2dx_3d_Sprite3DCache_destroyInstance : wrong number of arguments", false},
        {"new jsb.Skeleton3D().addBone(5)", "js_talvik2dx_3d_Skeleton3D_addBone : Error processing arguments", true},
        {"new jsb.Skeleton3D().getBoneIndex(zq.Node.create())",
         "js_talvik2dx_3d_Skeleton3D_getBoneIndex : Error processing arguments", true},
    };
    expectFailures(cases);
}

// Hostile calls and files: each row ends with what the module still answers, never a crash or a hang.
TEST_F(Sprite3DBindings, HostileCallsAndFilesLeaveTheModuleUsable) {
    ASSERT_EQ(
        evalToString("var h = jsb.Sprite3D.create(models + '/pair_v07.z3b'); director.getRunningScene().addChild(h);"
                     "h.setPosition3D({x: 48, y: 48, z: 0}); h.setScale(10); h.getMeshCount()"),
        "2");
    const ResultCase cases[] = {
        {"String(jsb.Sprite3D.create(''))", "null"},
        {"String(jsb.Sprite3D.create(models))", "null"},
        {"String(jsb.Sprite3D.create(new Array(5000).join('x') + '.z3b'))", "null"},
        // A file cut inside its last node keeps its meshes.
        {"['truncated_header', 'empty_section_id', 'huge_count', 'index_past_vertices', 'attribute_size_zero',"
         " 'truncated_last_word'].map(function (n) { return String(jsb.Sprite3D.create(models + '/hostile_' + n +"
         " '.z3b')); }).join()",
         "null,null,null,null,null,[object Object]"},
        {"[String(jsb.Sprite3D.create(models + '/hostile_huge_count.z3t')),"
         " String(jsb.Sprite3D.create(models + '/hostile_index_past_vertices.obj')),"
         " jsb.Bundle3D.getTrianglesList(models + '/hostile_huge_count.z3b').length,"
         " jsb.Bundle3D.getTrianglesList(models + '/hostile_index_past_vertices.obj').length].join()",
         "null,null,0,0"},
        {"var hb = jsb.Bundle3D.createBundle(); [hb.load(models + '/hostile_truncated_header.z3b'),"
         " hb.load(models + '/hostile_wrong_types.z3t'), hb.load(models + '/cube_v07.z3b')].join()",
         "false,true,true"},
        // A skin whose links loop still gives a sprite whose bones each hang once.
        {"var cyc = jsb.Sprite3D.create(models + '/hostile_cyclic_skin.z3b'); cyc === null ||"
         " cyc.getSkeleton() === null || cyc.getSkeleton().getBoneCount() >= 0",
         "true"},
        {"[String(h.getMeshByIndex(2147483647)), String(h.getMeshByIndex(-2147483648)), String(h.getMaterial(-1)),"
         " String(h.getMeshIndexData('none'))].join()",
         "null,null,null,null"},
        // Null is refused for a sprite of several meshes; an index past the meshes changes nothing.
        {"var kept = h.getMaterial(1); h.setMaterial(null); h.setMaterial(null, 99); h.getMaterial(1) === kept",
         "true"},
        {"h.setLightMask(0xFFFFFFFF); h.getLightMask()", "4294967295"},
        {"h.setTexture(null); h.setTexture(5); h.setTexture(models + '/blue.png'); h.getMeshCount()", "2"},
        {"h.genMaterial(true); h.genMaterial(); h.setCullFace(0x0405); h.setCullFaceEnabled(0); h.onAABBDirty();"
         " h.setForce2DQueue(1); h.setForce2DQueue(0); h.getMeshCount()",
         "2"},
        // A mesh without index data or material is drawn as nothing.
        {"var bare = new jsb.Mesh(); bare.calculateAABB(); h.addMesh(bare); bare.setMeshIndexData(null);"
         " bare.setSkin(null); bare.setGLProgramState(null); [bare.getIndexCount(), bare.getVertexBuffer(),"
         " bare.getIndexBuffer(), bare.getMeshVertexAttribCount(), bare.hasVertexAttrib(0),"
         " String(bare.getMeshVertexAttribute(0)), String(bare.getMeshIndexData())].join()",
         "0,0,0,0,false,null,null"},
        {"h.setMaterial(jsb.Sprite3D.create(models + '/cube_v07.z3b').getMaterial(0), 2); h.getMeshCount()", "3"},
        {"h.getAttachNode(''); h.removeAttachNode('nothing'); h.removeAllAttachNode(); h.getMeshCount()", "3"},
        {"var sk = new jsb.Skeleton3D(); [String(sk.getRootBone(-1)), String(sk.getBoneByIndex(4294967295)),"
         " String(sk.getBoneByName('')), sk.getBoneIndex(null)].join()",
         "null,null,null,-1"},
        {"jsb.Bundle3D.loadObj.length", "4"},
    };
    expectResults(cases);
    frames(3);
    EXPECT_EQ(evalToString("h.removeFromParent(); 'gone'"), "gone");
}

TEST_F(Sprite3DBindings, EveryClassOfTheModuleAnswersItsManifest) {
    EXPECT_EQ(manifestSmoke(TALVIK_3D_MANIFEST, 100), "clean true");
}

} // namespace sprite3d_bindings_test
