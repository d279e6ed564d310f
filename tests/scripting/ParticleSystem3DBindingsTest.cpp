// The 3D-extension module (jsb) over a running director: the two particle-system classes, their
// factories and constructors, the state calls, a system loaded from a script file that emits while the
// director runs, and the failure texts.
#include <string>

#include "DirectorBindingsFixture.h"
#include "extension3d_auto.hpp"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace particle3d_bindings_test {

using scripttest::FailureCase;
using scripttest::ResultCase;

class ParticleSystem3DBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_3d_extension_register);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        std::string effects = std::string(TALVIK_FIXTURES_DIR) + "/particle-universe/effects";
        JS::RootedValue value(cx(), talvik2d::std_string_to_jsval(cx(), effects));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), "effects", value));
    }
};

TEST_F(ParticleSystem3DBindings, ClassesFactoriesAndDefaults) {
    const ResultCase cases[] = {
        {"Object.getPrototypeOf(jsb.ParticleSystem3D.prototype) === zq.Node.prototype", "true"},
        {"Object.getPrototypeOf(jsb.PUParticleSystem3D.prototype) === jsb.ParticleSystem3D.prototype", "true"},
        {"[jsb.ParticleSystem3D.prototype._className, jsb.PUParticleSystem3D.prototype._className].join()",
         "ParticleSystem3D,PUParticleSystem3D"},
        {"jsb.PUParticleSystem3D.create() instanceof jsb.PUParticleSystem3D", "true"},
        // A new base system: stopped, enabled, nothing alive, the usual alpha blend.
        {"var b = new jsb.ParticleSystem3D(); [b.getState(), b.isEnabled(), b.getAliveParticleCount(), b.isKeepLocal(),"
         " JSON.stringify(b.getBlendFunc())].join()",
         "0,true,0,false,{\"src\":770,\"dst\":771}"},
        {"var p = jsb.PUParticleSystem3D.create(); [p.getDefaultWidth(), p.getDefaultHeight(), p.getDefaultDepth(),"
         " p.getMaterialName() === '', String(p.getParentParticleSystem()), String(p.getRender())].join()",
         "50,50,50,true,null,null"},
        {"var q = new jsb.PUParticleSystem3D(); q.setParticleQuota(7); q.setMaxVelocity(20); q.setDefaultWidth(3);"
         " q.setEmittedSystemQuota(4); q.setEmittedEmitterQuota(5); q.setKeepLocal(true);"
         " [q.getParticleQuota(), q.getMaxVelocity(), q.getDefaultWidth(), q.getEmittedSystemQuota(),"
         " q.getEmittedEmitterQuota(), q.isKeepLocal()].join()",
         "7,20,3,4,5,true"},
        {"var r = new jsb.PUParticleSystem3D(); r.setBlendFunc({src: 1, dst: 1}); JSON.stringify(r.getBlendFunc())",
         "{\"src\":1,\"dst\":1}"},
        // The native turns its argument in place; the script's vector is left as it was.
        {"var v = {x: 1, y: 2, z: 3}; jsb.PUParticleSystem3D.create().rotationOffset(v); [v.x, v.y, v.z].join()",
         "1,2,3"},
        {"var c = jsb.PUParticleSystem3D.create(); c.setDefaultHeight(9); var d = c.clone();"
         " [d instanceof jsb.PUParticleSystem3D, d !== c, d.getDefaultHeight()].join()",
         "true,true,9"},
        // A file that is not there gives no system.
        {"String(jsb.PUParticleSystem3D.create(effects + '/scripts/none.pu'))", "null"},
        {"jsb.PUParticleSystem3D.create().initWithFilePath(effects + '/scripts/none.pu')", "false"},
    };
    expectResults(cases);
}

TEST_F(ParticleSystem3DBindings, StateCallsInOrder) {
    const ResultCase cases[] = {
        {"var s = jsb.PUParticleSystem3D.create(); s.getState()", "0"},
        {"s.startParticleSystem(); s.getState()", "1"},
        {"s.pauseParticleSystem(); s.getState()", "2"},
        {"s.resumeParticleSystem(); s.getState()", "1"},
        {"s.stopParticleSystem(); s.getState()", "0"},
        // Resuming a stopped system does not start it.
        {"s.resumeParticleSystem(); s.getState()", "0"},
        {"s.setEnabled(false); s.isEnabled()", "false"},
    };
    expectResults(cases);
}

TEST_F(ParticleSystem3DBindings, SystemFromAFileEmitsWhileTheDirectorRuns) {
    ASSERT_EQ(evalToString("var fx = jsb.PUParticleSystem3D.create(effects + '/scripts/plain.pu');"
                           "director.getRunningScene().addChild(fx); fx.startParticleSystem();"
                           "[fx.getState(), fx.getAliveParticleCount()].join()"),
              "1,0");
    // The technique is a child node of its own class; the top-level system counts none of its particles.
    EXPECT_EQ(evalToString("var t = fx.getChildren(); [t.length, t[0] instanceof jsb.PUParticleSystem3D].join()"),
              "1,true");
    // Five a second at a quarter second a frame.
    frames(8);
    EXPECT_EQ(evalToString("fx.getAliveParticleCount()"), "0");
    std::string alive = evalToString("t[0].getAliveParticleCount()");
    EXPECT_GE(std::stoi(alive), 8) << alive;
    EXPECT_LE(std::stoi(alive), 11) << alive;
    EXPECT_EQ(evalToString("fx.stopParticleSystem(); t[0].clearAllParticles(); t[0].getAliveParticleCount()"), "0");
    EXPECT_EQ(evalToString("fx.removeFromParent(); 'gone'"), "gone");
}

TEST_F(ParticleSystem3DBindings, FailureTexts) {
    const FailureCase cases[] = {
        {"jsb.PUParticleSystem3D.create(1, 2, 3)",
         "js_talvik2dx_3d_extension_PUParticleSystem3D_create : wrong number of arguments", false},
        {"jsb.ParticleSystem3D.prototype.getState.call({})",
         "js_talvik2dx_3d_extension_ParticleSystem3D_getState : Invalid Native Object", true},
        {"jsb.PUParticleSystem3D.prototype.getMaxVelocity.call(new jsb.ParticleSystem3D())",
         "js_talvik2dx_3d_extension_PUParticleSystem3D_getMaxVelocity : Invalid Native Object", true},
        {"jsb.PUParticleSystem3D.create().setMaxVelocity()",
         "js_talvik2dx_3d_extension_PUParticleSystem3D_setMaxVelocity : wrong number of arguments: 0, was expecting 1",
         false},
        {"jsb.PUParticleSystem3D.create().forceUpdate(1, 2)",
         "js_talvik2dx_3d_extension_PUParticleSystem3D_forceUpdate : wrong number of arguments: 2, was expecting 1",
         false},
        {"jsb.PUParticleSystem3D.create().setMaterialName({toString: function () { throw new Error('no name'); }})",
         "js_talvik2dx_3d_extension_PUParticleSystem3D_setMaterialName : Error processing arguments", true},
        {"jsb.PUParticleSystem3D.create().setParticleQuota('many')",
         "js_talvik2dx_3d_extension_ParticleSystem3D_setParticleQuota : Error processing arguments", true},
    };
    expectFailures(cases);
}

// Hostile arguments: each row ends with what the system still answers, never a crash or a hang.
TEST_F(ParticleSystem3DBindings, HostileCallsLeaveTheSystemUsable) {
    ASSERT_EQ(evalToString("var h = jsb.PUParticleSystem3D.create(effects + '/scripts/plain.pu');"
                           "scene.addChild(h); h.startParticleSystem(); h.getState()"),
              "1");
    const ResultCase cases[] = {
        {"String(jsb.PUParticleSystem3D.create(''))", "null"},
        {"String(jsb.PUParticleSystem3D.create(effects + '/scripts'))", "null"},
        // The path ends at a NUL, as the file system reads it.
        {"jsb.PUParticleSystem3D.create(effects + '/scripts/plain.pu\\u0000.png').getChildren().length", "1"},
        {"String(jsb.PUParticleSystem3D.create(new Array(5000).join('x')))", "null"},
        // A file of other objects gives a system without techniques.
        {"var m = jsb.PUParticleSystem3D.create(effects + '/materials/a_fire.material', '');"
         "[m instanceof jsb.PUParticleSystem3D, m.getChildren().length].join()",
         "true,0"},
        // Quotas past the settings' limits are kept as set but prepare no more records than the limits.
        {"var u = jsb.PUParticleSystem3D.create(effects + '/scripts/plain.pu'), t = u.getChildren()[0];"
         "t.setParticleQuota(4294967295); t.setEmittedSystemQuota(4294967295); t.setEmittedEmitterQuota(4294967295);"
         "u.startParticleSystem(); t.forceUpdate(1); t.forceUpdate(1);"
         "[t.getParticleQuota(), t.getAliveParticleCount() > 0, t.getAliveParticleCount() <= 100000].join()",
         "4294967295,true,true"},
        {"h.forceUpdate(-1); h.forceUpdate(0); h.getState()", "1"},
        // Infinite steps are not taken (not-a-number arguments the conversions refuse, below).
        {"var before = h.getTimeElapsedSinceStart(); h.forceUpdate(Infinity); h.forceUpdate(-Infinity);"
         "h.getTimeElapsedSinceStart() === before",
         "true"},
        {"h.setMaxVelocity(-Infinity); h.forceUpdate(0.5); h.getState()", "1"},
        {"h.copyAttributesTo(h); h.getState()", "1"},
        // A clone copies the state too.
        {"var k = h.clone(); [k.getChildren().length, k.getState()].join()", "1,1"},
        {"h.initWithFilePath(effects + '/scripts/plain.pu'); h.getChildren().length >= 1", "true"},
        {"h.setMaterialName(new Array(100000).join('m')); h.getMaterialName().length", "99999"},
        {"h.removeAllEmitter(); h.removeAllListener(); h.clearAllParticles(); h.stopParticleSystem();"
         "h.forceUpdate(1); h.getAliveParticleCount()",
         "0"},
    };
    expectResults(cases);
    const FailureCase refused[] = {
        {"h.forceUpdate(NaN)", "js_talvik2dx_3d_extension_PUParticleSystem3D_forceUpdate : Error processing arguments",
         true},
        {"h.setMaxVelocity(NaN)",
         "js_talvik2dx_3d_extension_PUParticleSystem3D_setMaxVelocity : Error processing arguments", true},
    };
    expectFailures(refused);
    frames(3);
    EXPECT_EQ(evalToString("h.removeFromParent(); 'gone'"), "gone");
}

TEST_F(ParticleSystem3DBindings, EveryClassOfTheModuleAnswersItsManifest) {
    EXPECT_EQ(manifestSmoke(TALVIK_EXTENSION3D_MANIFEST, 40), "clean true");
}

} // namespace particle3d_bindings_test
