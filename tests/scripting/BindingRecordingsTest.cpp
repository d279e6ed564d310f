// Every hand-made shape of a module's bindings, called with good arguments, too few, too many and wrong
// types, against a recording of what they did: results and thrown messages stay the same when a binding
// moves from hand-written code into the tables. TALVIK_RECORD_BINDINGS=1 writes the recording instead.
#include <filesystem>
#include <string>

#include "BindingRecording.h"
#include "DirectorBindingsFixture.h"
#include "kit/ImageCompare.h"
#include "scripting/js-bindings/manual/chipmunk/js_bindings_chipmunk_manual.h"
#include "scripting/js-bindings/manual/3d/JSB3DManual.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/navmesh/JSBNavMeshManual.h"
#include "scripting/js-bindings/manual/physics3d/JSBPhysics3DManual.h"
#include "scripting/js-bindings/manual/spine/JSBSpineManual.h"
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_armature.h"
#include "3d_auto.hpp"
#include "navmesh_auto.hpp"
#include "physics3d_auto.hpp"
#include "studio_auto.hpp"

namespace binding_recordings_test {

using scripttest::readRecordingFile;

class BindingRecordings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&talvik2d::jsb_cp_register_namespace);
        core()->addRegistrationCallback(&js_talvik2dx_studio_register_all);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_studio_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_spine_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_spine_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_3d_register_all);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_3d_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_physics3d_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_physics3d_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_navmesh_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_navmesh_register_manual);
    }

    // A skeleton of three bones and two slots with its atlas page, named to scripts as `json` and `atlas`.
    void writeSkeleton() {
        testkit::RgbaImage page;
        page.width = page.height = 16;
        page.pixels.assign(16 * 16 * 4, 255);
        std::filesystem::create_directories(path("sk"));
        ASSERT_TRUE(testkit::writePng(path("sk/page.png"), page));
        writeFile("sk/hero.atlas", "\npage.png\nsize: 16,16\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                                   "red\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n"
                                   "  index: -1\n");
        writeFile("sk/hero.json", R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 20, "rotation": 30},
            {"name": "hand", "parent": "arm", "length": 5, "x": 4}],
  "slots": [{"name": "body", "bone": "root", "attachment": "red"}, {"name": "empty", "bone": "hand"}],
  "skins": {"default": {"body": {"red": {"width": 16, "height": 16}}}},
  "animations": {"walk": {"bones": {"arm": {"translate": [{"time": 0, "y": 0}, {"time": 1, "y": 10}]}}},
                 "jump": {"bones": {"root": {"translate": [{"time": 0, "y": 0}, {"time": 0.5, "y": 20}]}}}}
})");
        for (const char* name : {"json", "atlas"}) {
            JS::RootedValue value(cx(), talvik2d::std_string_to_jsval(cx(), path(std::string("sk/hero.") + name)));
            ASSERT_TRUE(JS_SetProperty(cx(), global(), name, value));
        }
    }

    // Runs the module's probe and compares (or records) every call's line.
    void expectRecording(const std::string& module) {
        const std::string dir = std::string(TALVIK_FIXTURES_DIR) + "/binding-recordings/";
        const std::string probe = readRecordingFile(dir + module + ".js");
        ASSERT_FALSE(probe.empty()) << module;
        ASSERT_TRUE(core()->evalString(readRecordingFile(dir + "harness.js").c_str()));
        ASSERT_TRUE(core()->evalString(probe.c_str())) << takeError();
        const int count = evalToInt("__rec.count()");
        ASSERT_GT(count, 0);
        scripttest::expectRecordedLines(module, count, [&](int i) {
            const std::string n = std::to_string(i);
            std::string line = evalToString("__rec.run(" + n + ")");
            // A call that stopped the script without a message leaves no line of its own.
            if (line == "<failed>") line = evalToString("__rec.label(" + n + ")") + ": stops";
            return line;
        });
    }
};

TEST_F(BindingRecordings, CoreModule) {
    JS::RootedValue fixtures(cx(), talvik2d::std_string_to_jsval(cx(), std::string(TALVIK_FIXTURES_DIR)));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "fixtures", fixtures));
    expectRecording("core");
}

TEST_F(BindingRecordings, RigidBodyModule) { expectRecording("chipmunk"); }

TEST_F(BindingRecordings, SceneEditorModule) { expectRecording("studio"); }

TEST_F(BindingRecordings, Physics3DModule) { expectRecording("physics3d"); }

TEST_F(BindingRecordings, Scene3DModule) {
    JS::RootedValue models(cx(), talvik2d::std_string_to_jsval(cx(), std::string(TALVIK_FIXTURES_DIR) + "/models"));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "models", models));
    expectRecording("3d");
}

TEST_F(BindingRecordings, NavigationModule) { expectRecording("navmesh"); }

TEST_F(BindingRecordings, SkeletonModule) {
    writeSkeleton();
    if (HasFatalFailure()) return;
    expectRecording("spine");
}

} // namespace binding_recordings_test
