// Every hand-made shape of a module's bindings, called with good arguments, too few, too many and wrong
// types, against a recording of what they did: results and thrown messages stay the same when a binding
// moves from hand-written code into the tables. TALVIK_RECORD_BINDINGS=1 writes the recording instead.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "DirectorBindingsFixture.h"
#include "scripting/js-bindings/manual/chipmunk/js_bindings_chipmunk_manual.h"
#include "scripting/js-bindings/manual/talvikstudio/jsb_talvik2dx_studio_armature.h"
#include "studio_auto.hpp"

namespace binding_recordings_test {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class BindingRecordings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&talvik2d::jsb_cp_register_namespace);
        core()->addRegistrationCallback(&js_talvik2dx_studio_register_all);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_studio_register_manual);
    }

    // Runs the module's probe and compares (or records) every call's line.
    void expectRecording(const std::string& module) {
        const std::string dir = std::string(TALVIK_FIXTURES_DIR) + "/binding-recordings/";
        const std::string probe = readFile(dir + module + ".js");
        ASSERT_FALSE(probe.empty()) << module;
        ASSERT_TRUE(core()->evalString(readFile(dir + "harness.js").c_str()));
        ASSERT_TRUE(core()->evalString(probe.c_str())) << takeError();
        const int count = evalToInt("__rec.count()");
        ASSERT_GT(count, 0);
        std::ostringstream got;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            std::string line = evalToString("__rec.run(" + n + ")");
            // A call that stopped the script without a message leaves no line of its own.
            if (line == "<failed>") line = evalToString("__rec.label(" + n + ")") + ": stops";
            got << line << "\n";
        }
        const std::string recording = dir + module + ".txt";
        if (std::getenv("TALVIK_RECORD_BINDINGS")) {
            std::ofstream(recording, std::ios::binary) << got.str();
            return;
        }
        const std::string expected = readFile(recording);
        ASSERT_FALSE(expected.empty()) << "no recording " << recording;
        std::istringstream a(expected), b(got.str());
        std::string want, have;
        int line = 0;
        while (true) {
            const bool moreWant = static_cast<bool>(std::getline(a, want));
            const bool moreHave = static_cast<bool>(std::getline(b, have));
            ++line;
            if (!moreWant && !moreHave) break;
            EXPECT_EQ(have, want) << module << ".txt line " << line;
        }
    }
};

TEST_F(BindingRecordings, RigidBodyModule) { expectRecording("chipmunk"); }

TEST_F(BindingRecordings, SceneEditorModule) { expectRecording("studio"); }

} // namespace binding_recordings_test
