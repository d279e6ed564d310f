#pragma once

// A started script host with the generated core module, its hand-written additions and the reference
// prepare and boot scripts, for the tests of the generated bindings.
#include <fstream>
#include <iterator>
#include <string>

#include "ScriptTestFixture.h"
#include "core_auto.hpp"
#include "runtime/AutoreleasePool.h"
#include "scripting/js-bindings/manual/JSBCoreAdditions.h"

namespace scripttest {

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each row runs a statement and expects what it throws, and whether the binding wrote its two log lines.
struct FailureCase {
    const char* statement;
    const char* message;
    bool logs;
};

class GeneratedBindings : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installReferencePrepareScript();
        core()->addRegistrationCallback(&js_talvik2dx_register_module);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_core_register_manual);
        startHost();
        // The game's boot script defines zq.Class after the registrations.
        ASSERT_TRUE(core()->evalString(readText(std::string(TALVIK_SCRIPTS_DIR) + "/jsb_boot.js").c_str()));
    }
    void drainPool() { talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    template <size_t N> void expectFailures(const FailureCase (&cases)[N]) {
        for (const FailureCase& row : cases) {
            std::string message;
            std::string log = captureLog([&] { message = thrownMessage(row.statement); });
            EXPECT_EQ(message, row.message) << row.statement;
            bool logged = log.find("jsb: ERROR: File scripting/js-bindings/") != std::string::npos;
            EXPECT_EQ(logged, row.logs) << row.statement << "\n" << log;
            // The second log line is the binding's message; an exception a conversion threw is not logged.
            std::string expected = row.message;
            if (row.logs && (expected.rfind("js_", 0) == 0 || expected == "Invalid Native Object")) {
                EXPECT_NE(log.find(std::string(row.message) + "\n"), std::string::npos) << log;
            }
        }
    }
};

} // namespace scripttest
