#include "app/AppDelegate.h"

#include <chrono>
#include <cstdlib>

#include "app/BindingModules.h"
#include "device/FileUtils.h"
#include "device/GLView.h"
#include "device/ResourceNameMapping.h"
#include "editor-support/scene-editor/armature/ArmatureDataManager.h"
#include "net/NetworkWork.h"
#include "physics2d/PhysicsWorld.h"
#include "physics3d-navigation/physics3d/Physics3DWorld.h"
#include "runtime/CallWatchdog.h"
#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Log.h"
#include "runtime/ScriptEngineRegistry.h"
#include "runtime/XXTEAUtil.h"
#include "runtime/__String.h"
#include "sound/AudioEngine.h"
#include "sound/SimpleAudioEngine.h"

namespace talvik2d {

namespace {

// The whole text of a bundle file; empty when it is missing.
std::string bundleText(const std::string& name) {
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(name);
    __String* text = __String::createWithContentsOfFile(fullPath);
    return text ? text->getCString() : std::string();
}

// How long the application's end waits for the network's threads once their work is ended.
constexpr std::chrono::milliseconds kNetworkThreadsEnd{10000};

// Both sound stacks end with the application, so the output device is closed before the process goes.
void endSound() {
    experimental::AudioEngine::end();
    Sonavik::SimpleAudioEngine::end();
}

} // namespace

AppDelegate::AppDelegate() : _registrations(bindingModules()) {}

AppDelegate::~AppDelegate() {
    // The game's requests, sockets and downloads end with the application, and their threads are waited for:
    // one still running would read what the script engine, the engine's statics and the libraries free from
    // here to the process's end. A thread still in a call that ignores the end (a name being resolved) is
    // given up on after a while: the application's end is not held for good.
    network::NetworkWork::endAllAndWait(kNetworkThreadsEnd);
    // Replies that came after the game's end hold script objects: they go while the script engine is there.
    dropCompletionsWaitingForADirector();
    ScriptEngineRegistry::destroyInstance();
    endSound();
}

void AppDelegate::initGLContextAttrs() { GLView::setGLContextAttrs(GLContextAttrs{8, 8, 8, 8, 24, 8}); }

bool AppDelegate::applicationDidFinishLaunching() {
    const std::string key = bundleText("keyinfo.ini");
    s_resourceKey = key;
    std::string sign = bundleText("signinfo.ini");
    XXTEAUtil::getInstance()->setKeyAndSign(key.c_str(), static_cast<uint32_t>(key.size()), sign.c_str(),
                                            static_cast<uint32_t>(sign.size()));

    s_resourceNameMap = FileUtils::getInstance()->getValueMapFromFile("vqtn.plist");
    // The key and the map decide where the fallbacks look: names not found before are looked for again.
    FileUtils::noteFilesChanged();

    Director* director = Director::getInstance();
    if (!director->getOpenGLView()) {
        GLView* view = _viewFactory ? _viewFactory("vandr", 640.0f, 960.0f) : nullptr;
        if (view)
            director->setOpenGLView(view);
        else
            log("AppDelegate: no GL view; running without one");
    }

    director->setAnimationInterval(1.0f / 60);
    // Scenes made with physics get their 2D and 3D worlds from here on.
    PhysicsWorld::installSceneFactory();
    Physics3DWorld::installSceneFactory();

    ScriptingCore* host = ScriptingCore::getInstance();
    installScriptHooks();
    for (RegistrationCallback callback : _registrations) host->addRegistrationCallback(callback);
    host->start();
    host->runScript("script/jsb_boot.js");
    ScriptEngineRegistry::getInstance()->setScriptEngine(host);
    // Compiled first (the run takes it from the cache) so that a host can tell a script that never ran.
    _mainScriptCompiled = host->compileScript("main.js") != nullptr;
    if (_mainScriptCompiled && !host->runScript("main.js")) {
        // close() stops the script that calls it; the watch on long calls tells of a call it ends itself.
        const CallWatchdog* watch = CallWatchdog::current();
        if (!_closed && !(watch && watch->ending())) _mainScriptFailed = true;
    }
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    Director* director = Director::getInstance();
    director->stopAnimation();
    if (EventDispatcher* dispatcher = director->getEventDispatcher()) dispatcher->dispatchCustomEvent("game_on_hide");
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    if (!audio) return;
    audio->pauseBackgroundMusic();
    audio->pauseAllEffects();
}

void AppDelegate::applicationWillEnterForeground() {
    Director* director = Director::getInstance();
    director->startAnimation();
    if (EventDispatcher* dispatcher = director->getEventDispatcher()) dispatcher->dispatchCustomEvent("game_on_show");
    Sonavik::SimpleAudioEngine* audio = Sonavik::SimpleAudioEngine::getInstance();
    if (!audio) return;
    audio->resumeBackgroundMusic();
    audio->resumeAllEffects();
}

void AppDelegate::installScriptHooks() {
    ScriptingCore::Hooks hooks;
    hooks.targetPlatform = [this] { return static_cast<int>(getTargetPlatform()); };
    hooks.requestRestart = [] { Director::getInstance()->restart(); };
    hooks.endDirector = [] { Director::getInstance()->end(); };
    hooks.relaunch = [this] {
        // The armatures' data goes with the game, as the director's caches went at its reset: kept, a loaded
        // file would not be read again, and its sprite frames, which were in the frame cache that went, would
        // be missing from the restarted game's armatures (they drew nothing).
        talvikstudio::ArmatureDataManager::destroyInstance();
        // The sound stacks go with the game too, as at a start: the reset dropped the timers their updates ran
        // on (a sound would never finish, its finish callback never come), and their ids, callbacks and
        // playing sounds were the old game's.
        endSound();
        // The old game's requests, sockets and downloads end with it: kept, each would hold its connections,
        // threads and share of the network budget for as long as its peer sends.
        network::NetworkWork::endAll();
        applicationDidFinishLaunching();
    };
    hooks.exitProcess = [this](int code) {
        _closed = true;
        if (_exitHandler) {
            _exitHandler(code);
        } else {
            // The process ends here, without the destructor's end: the network's threads are waited for first.
            network::NetworkWork::endAllAndWait(kNetworkThreadsEnd);
            endSound();
            std::exit(code);
        }
    };
    ScriptingCore::getInstance()->setHooks(hooks);
}

} // namespace talvik2d
