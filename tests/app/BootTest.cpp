// The application's boot order and its background and foreground events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jsapi.h>
#include <js/Conversions.h>
#include <unistd.h>

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "device/FileUtils.h"
#include "device/linux/SharedALContext.h"
#include "device/linux/FileUtilsApple.h"
#include "director/DisplayLinkDirector.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/ScriptEngineRegistry.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"
#include "sound/SimpleAudioEngine.h"

namespace fs = std::filesystem;
using namespace talvik2d;

namespace {

std::vector<std::string> s_steps;

bool hostInstalled() { return ScriptEngineRegistry::getInstance()->getScriptEngine() == ScriptingCore::getInstance(); }

// record(name): the scripts' side of the recording, with whether the host is the engine's script engine.
bool recordStep(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedString text(cx, argc > 0 ? JS::ToString(cx, args[0]) : nullptr);
    JS::UniqueChars name = text ? JS_EncodeStringToUTF8(cx, text) : nullptr;
    s_steps.push_back(std::string(name ? name.get() : "?") + (hostInstalled() ? " installed" : " not installed"));
    args.rval().setUndefined();
    return true;
}

void registerFirst(JSContext* cx, JS::HandleObject global) {
    bool prepared = false;
    JS_HasProperty(cx, global, "preparedByGame", &prepared);
    s_steps.push_back(prepared ? "first after prepare" : "first before prepare");
    JS_DefineFunction(cx, global, "record", recordStep, 1, 0);
}
void registerSecond(JSContext*, JS::HandleObject) { s_steps.push_back("second"); }
void registerThird(JSContext*, JS::HandleObject) { s_steps.push_back("third"); }

// One application object for the whole run: like the real one it lives until the process ends (its
// destruction takes the installed script host with it).
AppDelegate& application() {
    static AppDelegate* app = new AppDelegate();
    return *app;
}

class Boot : public testing::Test {
protected:
    void SetUp() override {
        _root = (fs::temp_directory_path() / ("talvik-app-boot." + std::to_string(::getpid()))).string();
        fs::remove_all(_root);
        fs::create_directories(_root + "/script");
        auto* files = static_cast<FileUtilsApple*>(FileUtils::getInstance());
        _previousBundle = files->getBundlePath();
        files->setBundlePath(_root);
        files->purgeCachedEntries();
    }
    void TearDown() override {
        ScriptingCore* host = ScriptingCore::getInstance();
        bool started = host->isStarted();
        host->cleanup();
        if (started) host->resetRegistrations();
        static_cast<FileUtilsApple*>(FileUtils::getInstance())->setBundlePath(_previousBundle);
        FileUtils::getInstance()->purgeCachedEntries();
        std::error_code ec;
        fs::remove_all(_root, ec);
    }
    void writeFile(const std::string& relative, const std::string& text) {
        std::ofstream(_root + "/" + relative, std::ios::binary | std::ios::trunc) << text;
    }

    std::string _root;
    std::string _previousBundle;
};

TEST_F(Boot, RegistrationsRunBetweenPrepareAndBootAndMainRunsWithTheHostInstalled) {
    ASSERT_FALSE(hostInstalled()) << "this test needs a process where the host was not yet installed";
    writeFile("script/jsb_prepare.js", "var preparedByGame = true;");
    writeFile("script/jsb_boot.js", "record('boot');");
    writeFile("main.js", "record('main');");
    s_steps.clear();

    application().setRegistrationTable({&registerFirst, &registerSecond, &registerThird});
    AppController controller(AppController::Settings{});
    EXPECT_TRUE(controller.launch(application(), nullptr));
    EXPECT_EQ(s_steps, (std::vector<std::string>{"first after prepare", "second", "third", "boot not installed",
                                                 "main installed"}));
    EXPECT_EQ(Director::getInstance()->getAnimationInterval(), 1.0f / 60);
    // No channel named by the SDK: the statistics client gets the default one.
    EXPECT_EQ(controller.statisticsChannelCode(), "1200");
}

// A boot script that throws is reported and the game's main.js still runs.
TEST_F(Boot, FailingScriptsDoNotStopTheBoot) {
    writeFile("script/jsb_boot.js", "throw new Error('boot broke');");
    writeFile("main.js", "var mainRan = true;");
    application().setRegistrationTable({});
    EXPECT_TRUE(application().applicationDidFinishLaunching());
    ScriptingCore* host = ScriptingCore::getInstance();
    ASSERT_TRUE(host->isStarted());
    JSContext* cx = host->getContext();
    JS::RootedValue ran(cx);
    ASSERT_TRUE(host->evalString("typeof mainRan === 'boolean' && mainRan", &ran));
    EXPECT_TRUE(ran.isBoolean() && ran.toBoolean());
}

TEST(AppLifecycle, BackgroundAndForegroundSendTheirEventsAfterTheAnimationChanges) {
    Director* director = Director::getInstance();
    auto* displayLink = dynamic_cast<DisplayLinkDirector*>(director);
    ASSERT_NE(displayLink, nullptr);
    EventDispatcher* dispatcher = director->getEventDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    dispatcher->setEnabled(true);

    std::vector<std::string> received;
    auto note = [&](EventCustom* event) {
        received.push_back(event->getEventName() + (displayLink->isAnimationStopped() ? " stopped" : " running"));
    };
    EventListenerCustom* hide = dispatcher->addCustomEventListener("game_on_hide", note);
    EventListenerCustom* show = dispatcher->addCustomEventListener("game_on_show", note);

    application().applicationDidEnterBackground();
    application().applicationWillEnterForeground();
    EXPECT_EQ(received, (std::vector<std::string>{"game_on_hide stopped", "game_on_show running"}));

    dispatcher->removeEventListener(hide);
    dispatcher->removeEventListener(show);
    // The shared application outlives the test: the sound it started (on a device or the silent output) ends here.
    Sonavik::SimpleAudioEngine::end();
    EXPECT_FALSE(SharedALContext::isOpen());
}

} // namespace
