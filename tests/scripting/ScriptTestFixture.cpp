#include "ScriptTestFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <js/Conversions.h>
#include <js/GCAPI.h>

#include "runtime/CallWatchdog.h"
#include "runtime/ScriptEngineRegistry.h"
#include "device/FileUtils.h"
#include "device/linux/FileUtilsApple.h"

namespace fs = std::filesystem;

namespace scripttest {

namespace {

// Installed once for the whole run: Ref's destructor asks the installed engine to drop proxies, and the
// registry deletes whatever it replaces, so the host stays installed until the process ends.
void installHostOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    talvik2d::ScriptEngineRegistry::getInstance()->setScriptEngine(talvik2d::ScriptingCore::getInstance());
}

} // namespace

void ScriptTest::SetUp() {
    installHostOnce();
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path root = fs::temp_directory_path() / "talvik-scripting" /
                    (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    _root = root.string();
    auto* files = static_cast<talvik2d::FileUtilsApple*>(talvik2d::FileUtils::getInstance());
    _previousBundle = files->getBundlePath();
    files->setBundlePath(_root);
}

void ScriptTest::TearDown() {
    bool started = core()->isStarted();
    core()->cleanup();
    // Cleanup empties the registration list; a host that never started still holds its own entry.
    if (started) core()->resetRegistrations();
    static_cast<talvik2d::FileUtilsApple*>(talvik2d::FileUtils::getInstance())->setBundlePath(_previousBundle);
    std::error_code ec;
    fs::remove_all(_root, ec);
}

void ScriptTest::writeFile(const std::string& relative, const std::string& text) {
    fs::path file = fs::path(_root) / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

void ScriptTest::removeFile(const std::string& relative) { fs::remove(fs::path(_root) / relative); }

void ScriptTest::startHost() {
    core()->start();
    ASSERT_NE(cx(), nullptr);
    ASSERT_TRUE(core()->isStarted());
}

std::string ScriptTest::evalToString(const std::string& text) {
    JS::RootedValue value(cx());
    if (!core()->evalString(text.c_str(), &value)) return "<failed>";
    JS::RootedString string(cx(), JS::ToString(cx(), value));
    if (!string) return "<failed>";
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx(), string);
    return chars ? chars.get() : "<failed>";
}

int32_t ScriptTest::evalToInt(const std::string& text) {
    JS::RootedValue value(cx());
    if (!core()->evalString(text.c_str(), &value) || !value.isNumber()) return INT32_MIN;
    return static_cast<int32_t>(value.toNumber());
}

bool ScriptTest::evalToBool(const std::string& text) {
    JS::RootedValue value(cx());
    return core()->evalString(text.c_str(), &value) && value.isBoolean() && value.toBoolean();
}

std::string ScriptTest::captureLog(const std::function<void()>& body) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string ScriptTest::thrownMessage(const std::string& statement) {
    return evalToString("(function () { try { " + statement +
                        "; return 'no error'; } catch (e) { return e.message; } })()");
}

std::string ScriptTest::takeError() {
    JS::RootedValue exception(cx());
    if (!JS_GetPendingException(cx(), &exception)) return "<none>";
    JS_ClearPendingException(cx());
    JS_SetProperty(cx(), global(), "raised", exception);
    return evalToString("raised instanceof Error ? raised.message : String(raised)");
}

void ScriptTest::defineInWatchedCall() {
    auto native = [](JSContext*, unsigned argc, JS::Value* vp) {
        JS::CallArgsFromVp(argc, vp).rval().setBoolean(talvik2d::CallWatchdog::inCall());
        return true;
    };
    ASSERT_TRUE(JS_DefineFunction(cx(), global(), "inWatchedCall", native, 0, 0));
}

void ScriptTest::compactingGC() {
    JS::PrepareForFullGC(cx());
    JS::NonIncrementalGC(cx(), JS::GCOptions::Shrink, JS::GCReason::API);
}

void ScriptTest::installReferencePrepareScript() {
    std::ifstream in(std::string(TALVIK_SCRIPTS_DIR) + "/jsb_prepare.js", std::ios::binary);
    ASSERT_TRUE(in) << "reference jsb_prepare.js missing";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writeFile("script/jsb_prepare.js", text);
}

} // namespace scripttest
