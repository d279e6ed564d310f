#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"

#include <GLES2/gl2.h>

#include "renderer/FrameBuffer.h"
#include "renderer/DebugPrimitives.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/ProgramStateRegistry.h"
#include "renderer/RenderState.h"
#include "renderer/RenderView.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <mutex>
#include <vector>
#include <new>
#include <string>

#include <sys/time.h>

#include "device/FileUtils.h"
#include "device/GLView.h"
#include "device/Image.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Configuration.h"
#include "runtime/RandomSource.h"
#include "director/Console.h"
#include "director/DisplayLinkDirector.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Log.h"
#include "runtime/Scheduler.h"
#include "runtime/ScriptEngineRegistry.h"
#include "scene/actions/ActionManager.h"
#include "scene/text/FontAtlasRegistry.h"
#include "scene/text/FontFNT.h"
#include "scene/text/FontFreeType.h"
#include "scene/graph/AnimationCache.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"
#include "scene/graph/SpriteFrameCache.h"
#include "scene/extras/TransitionScene.h"

namespace talvik2d {

const char* talvik2dVersion() { return "talvik2d-x-3.11.1"; }

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* Director::EVENT_RESET = "director_reset";

namespace {

// The scheduler that worker threads hand their completions to (the async task pool's included). Read and
// changed only under s_completionMutex, so a completion queued under it never meets a scheduler being destroyed.
std::mutex s_completionMutex;
Scheduler* s_completionScheduler = nullptr;
// Completions that arrived while no director was there.
std::vector<EngineTask> s_waitingCompletions;

// The same game goes on with another scheduler (or, with none, waits for one): what the one before had not
// run is handed on, ahead of what waited for a director.
void setCompletionScheduler(Scheduler* scheduler) {
    std::lock_guard<std::mutex> lock(s_completionMutex);
    Scheduler* before = std::exchange(s_completionScheduler, scheduler);
    if (before && before != scheduler) {
        for (EngineTask& function : before->takePostedFunctions()) {
            if (scheduler)
                scheduler->performFunctionInTalvikThread(std::move(function));
            else
                s_waitingCompletions.push_back(std::move(function));
        }
    }
    if (!scheduler) return;
    for (EngineTask& function : s_waitingCompletions) scheduler->performFunctionInTalvikThread(std::move(function));
    s_waitingCompletions.clear();
}

// The scheduler's game ended: no frame will run what it had not run, so that is dropped, and nothing is handed
// to it any more (a later completion waits for the next director). A script's request still holds the
// scheduler: what the functions hold would otherwise keep it, and them, for good.
void endCompletionsOf(Scheduler* scheduler) {
    if (!scheduler) return;
    std::vector<EngineTask> dropped;
    {
        std::lock_guard<std::mutex> lock(s_completionMutex);
        if (s_completionScheduler == scheduler) s_completionScheduler = nullptr;
        dropped = scheduler->takePostedFunctions();
    }
    // Let go outside the lock: what they hold may hand something over as it goes.
}

// Shared by every director of the process, as the frame statistics have always been.
float s_previousSecondsPerFrame = 0.0f;

constexpr float kPausedAnimationInterval = 1.0f / 4;

} // namespace

Director* Director::s_instance = nullptr;

Director* Director::createInstance() {
    s_instance = new (std::nothrow) DisplayLinkDirector();
    if (!s_instance) return nullptr;
    s_instance->init();
    return s_instance;
}

bool directorExists() { return Director::s_instance != nullptr; }

Director::Director() = default;

bool Director::init() {
    // Once: a second run would drop the scheduler, dispatcher, renderer and scenes everything else holds.
    if (_console) {
        log("Director::init: the director is initialised already; ignored");
        return false;
    }
    setDefaultValues();

    _notificationNode = nullptr;
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(15);
    _frameRate = 0.0f;
    _totalFrames = 0;
    if (!_lastUpdate) _lastUpdate = new WallTime();
    _contentScaleFactor = 1.0f;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _restartDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    // What the renderer took for its culling (the scene, the view, the window) is gone.
    RenderView::stepSceneEpoch();
    _secondsPerFrame = 1.0f;

    _console = new Console();
    setLogConsole(_console);
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    setCompletionScheduler(_scheduler);

    _eventDispatcher = new EventDispatcher();

    const char* names[DIRECTOR_EVENT_COUNT] = {EVENT_AFTER_DRAW,   EVENT_AFTER_VISIT,        EVENT_BEFORE_UPDATE,
                                               EVENT_AFTER_UPDATE, EVENT_PROJECTION_CHANGED, EVENT_RESET};
    for (int i = 0; i < DIRECTOR_EVENT_COUNT; ++i) {
        _directorEvents[i] = new EventCustom(names[i]);
        if (i != RESET) _directorEvents[i]->setUserData(this);
    }

    _textureCache = new TextureCache();
    resetMatrixStack();
    _renderer = new (std::nothrow) Renderer();
    RenderState::initialize();
    return true;
}

Director::~Director() {
    endCompletionsOf(_scheduler);
    safeRelease(_runningScene);
    safeRelease(_notificationNode);
    destroyTextureCache();
    safeRelease(_scheduler);
    safeRelease(_actionManager);
    safeRelease(_defaultFBO);
    for (EventCustom*& event : _directorEvents) safeRelease(event);
    // Log calls from other threads may be using the console: withdraw it first.
    setLogConsole(nullptr);
    safeRelease(_console);
    delete _renderer;
    _renderer = nullptr;
    safeRelease(_eventDispatcher);
    delete _lastUpdate;
    _lastUpdate = nullptr;
    Configuration::destroyInstance();
    if (s_instance == this) s_instance = nullptr;
    _scenesStack.clear();
    _modelViewMatrixStack.clear();
    _projectionMatrixStack.clear();
    _textureMatrixStack.clear();
}

void Director::setDefaultValues() {
    Configuration* configuration = Configuration::getInstance();
    double fps = configuration->getValue("talvik2d.x.fps", Value(60)).asDouble();
    // 1 / 0 or a negative interval would stop the frame driver for good.
    if (!(fps > 0) || !std::isfinite(fps)) {
        log("Director: \"talvik2d.x.fps\" must be a positive number; using 60");
        fps = 60;
    }
    _animationInterval = static_cast<float>(1.0 / fps);
    _oldAnimationInterval = _animationInterval;
    _displayStats = configuration->getValue("talvik2d.x.display_fps", Value(false)).asBool();

    const std::string projection = configuration->getValue("talvik2d.x.gl.projection", Value("3d")).asString();
    if (projection == "3d")
        _projection = Projection::_3D;
    else if (projection == "2d")
        _projection = Projection::_2D;
    else if (projection == "custom")
        _projection = Projection::CUSTOM;

    const std::string pixelFormat =
        configuration->getValue("talvik2d.x.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    else if (pixelFormat == "rgba4444")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    else if (pixelFormat == "rgba5551")
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);

    Image::setPVRImagesHavePremultipliedAlpha(
        configuration->getValue("talvik2d.x.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

void Director::mainLoop(float dt) {
    _injectedDeltaTime = std::max(dt, 0.0f);
    // A purging tick deletes this director; nothing may touch it afterwards.
    const bool purging = _purgeDirectorInNextLoop;
    mainLoop();
    if (!purging) _injectedDeltaTime = -1.0f;
}

void Director::end() {
    if (tearingDown("Director::end")) return;
    _purgeDirectorInNextLoop = true;
}

void Director::restart() {
    if (tearingDown("Director::restart")) return;
    _restartDirectorInNextLoop = true;
}

void Director::pause() {
    if (_paused) return;
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedAnimationInterval);
    _paused = true;
}

void Director::resume() {
    if (!_paused) return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0.0f;
    setNextDeltaTimeZero(true);
}

void Director::setPausedFrameFunction(const void* owner, std::function<void(float)> function) {
    auto it = std::find_if(_pausedFrameFunctions.begin(), _pausedFrameFunctions.end(),
                           [owner](const auto& entry) { return entry.first == owner; });
    if (it != _pausedFrameFunctions.end()) _pausedFrameFunctions.erase(it);
    if (function) _pausedFrameFunctions.emplace_back(owner, std::move(function));
}

void Director::purgeCachedData() {
    FontFNT::purgeCachedData();
    FontAtlasRegistry::purgeCachedData();
    if (_openGLView && _textureCache) {
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
        _textureCache->removeUnusedTextures();
        log("%s\n", _textureCache->getCachedTextureInfo().c_str());
    }
    if (FileUtils* files = FileUtils::getInstance()) files->purgeCachedEntries();
}

void Director::destroyTextureCache() {
    if (!_textureCache) return;
    // The loader thread ends before the cache it hands images to goes away.
    _textureCache->waitForQuit();
    safeRelease(_textureCache);
}

void Director::setClock(Clock clock) { _clock = std::move(clock); }

bool Director::readClock(WallTime* now) const {
    if (_clock) return _clock(now);
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) return false;
    now->seconds = tv.tv_sec;
    now->microseconds = tv.tv_usec;
    return true;
}

void Director::calculateDeltaTime() {
    WallTime now;
    const float injected = _injectedDeltaTime >= 0.0f ? _injectedDeltaTime : _fixedDeltaTime;
    const bool useInjected = _injectedDeltaTime >= 0.0f || _fixedDeltaTime > 0.0f;
    _injectedDeltaTime = -1.0f;
    if (useInjected) {
        _deltaTime = _nextDeltaTimeZero ? 0.0f : injected;
        _nextDeltaTimeZero = false;
        // The frame statistics still measure the work of the frame on the clock.
        if (readClock(&now)) *_lastUpdate = now;
        return;
    }
    if (!readClock(&now)) {
        _deltaTime = 0.0f;
        return;
    }
    if (_nextDeltaTimeZero) {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
    } else {
        _deltaTime = static_cast<float>(now.seconds - _lastUpdate->seconds) +
                     static_cast<float>(now.microseconds - _lastUpdate->microseconds) / 1000000.0f;
        _deltaTime = std::max(0.0f, _deltaTime); // a clock set back gives 0, never a negative delta
    }
    *_lastUpdate = now;
}

void Director::calculateMPF() {
    WallTime now;
    if (!readClock(&now)) return;
    const float elapsed = static_cast<float>(now.seconds - _lastUpdate->seconds) +
                          static_cast<float>(now.microseconds - _lastUpdate->microseconds) / 1000000.0f;
    _secondsPerFrame = s_previousSecondsPerFrame * 0.9f + elapsed * 0.1f;
    s_previousSecondsPerFrame = _secondsPerFrame;
}

void Director::dispatchDirectorEvent(DirectorEvent which) {
    if (_eventDispatcher && _directorEvents[which]) _eventDispatcher->dispatchEvent(_directorEvents[which]);
}

bool Director::tearingDown(const char* caller) const {
    if (_tearingDown) log("%s: refused while the director tears its game down", caller);
    return _tearingDown;
}

void Director::drawScene() {
    if (tearingDown("Director::drawScene")) return;
    if (_drawingFrame) {
        log("Director: a frame cannot be drawn from inside another; ignored");
        return;
    }
    struct Drawing {
        bool& flag;
        explicit Drawing(bool& f) : flag(f) { flag = true; }
        ~Drawing() { flag = false; }
    } drawing(_drawingFrame);
    calculateDeltaTime();
    if (_openGLView) _openGLView->pollEvents();

    if (!_paused) {
        dispatchDirectorEvent(BEFORE_UPDATE);
        if (_scheduler) _scheduler->update(_deltaTime);
        dispatchDirectorEvent(AFTER_UPDATE);
    } else {
        // A copy: a function may remove itself or another.
        const auto functions = _pausedFrameFunctions;
        for (const auto& entry : functions) entry.second(_animationInterval);
    }

    // The frame's first GL commands wait for its first drawing: the update above and the visit below run
    // beside the driver's drawing of the frame before, and this one starts only once that is done, so the
    // driver reuses that frame's memory instead of taking more.
    const auto startDrawing = [this] {
        if (_openGLView) _openGLView->beginFrame();
        if (_renderer) _renderer->clear();
        experimental::FrameBuffer::clearAllFBOs();
    };
    if (_renderer)
        _renderer->deferUntilDrawing(startDrawing);
    else
        startDrawing();

    if (_nextScene) setNextScene();

    pushMatrix(MatrixStackType::MODELVIEW);
    if (_runningScene) {
        _runningScene->stepPhysicsAndNavigation(_deltaTime);
        if (_renderer) _renderer->clearDrawStats();
        _runningScene->render(_renderer);
        dispatchDirectorEvent(AFTER_VISIT);
    }
    if (_notificationNode) _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    if (_renderer) _renderer->render();
    dispatchDirectorEvent(AFTER_DRAW);
    popMatrix(MatrixStackType::MODELVIEW);
    ++_totalFrames;

    if (_openGLView) _openGLView->swapBuffers();
    if (_displayStats) calculateMPF();
}

// ---- services ----

void Director::setScheduler(Scheduler* scheduler) {
    if (_scheduler == scheduler) return;
    safeRetain(scheduler);
    setCompletionScheduler(scheduler);
    safeRelease(_scheduler);
    _scheduler = scheduler;
}

void Director::performInEngineThread(EngineTask function) {
    std::lock_guard<std::mutex> lock(s_completionMutex);
    if (Scheduler* scheduler = s_completionScheduler)
        scheduler->performFunctionInTalvikThread(std::move(function));
    else
        s_waitingCompletions.push_back(std::move(function));
}

size_t completionsWaitingForADirector() {
    std::lock_guard<std::mutex> lock(s_completionMutex);
    return s_waitingCompletions.size();
}

void dropCompletionsWaitingForADirector() {
    // A pool made while no director existed is joined by no director's reset: its workers end here, and what
    // they finish meanwhile waits for a director and is dropped with the rest.
    AsyncTaskPool::destroyInstance();
    std::vector<EngineTask> dropped;
    {
        std::lock_guard<std::mutex> lock(s_completionMutex);
        dropped.swap(s_waitingCompletions);
    }
}

void Director::setActionManager(ActionManager* actionManager) {
    if (_actionManager == actionManager) return;
    safeRetain(actionManager);
    safeRelease(_actionManager);
    _actionManager = actionManager;
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (_eventDispatcher == dispatcher) return;
    safeRetain(dispatcher);
    safeRelease(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Director::setOpenGLView(GLView* view) {
    if (!view) {
        log("Director::setOpenGLView: the view must not be null");
        return;
    }
    if (view == _openGLView) return;
    Configuration::getInstance()->gatherGPUInfo();
    view->retain();
    safeRelease(_openGLView);
    _openGLView = view;
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    RenderView::stepSceneEpoch();
    setGLDefaultValues();
    if (_renderer) _renderer->initGLView();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
    // Held once, whatever view comes next: the default frame buffer outlives view changes.
    if (!_defaultFBO) {
        _defaultFBO = experimental::FrameBuffer::getOrCreateDefaultFBO(_openGLView);
        safeRetain(_defaultFBO);
    }
}

void Director::setClearColor(const RgbaFloatColor& clearColor) {
    if (_renderer) _renderer->setClearColor(clearColor);
    if (experimental::FrameBuffer* fbo = experimental::FrameBuffer::getOrCreateDefaultFBO(_openGLView)) {
        fbo->setClearColor(clearColor);
    }
}

void Director::setNotificationNode(Node* node) {
    safeRetain(node); // first: the old node may be the new one
    // Swapped before any callback: the old node's exit calls, or the new one's enter calls, may set
    // another node, which then is the one kept.
    Node* old = _notificationNode;
    _notificationNode = node;
    if (old) {
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
        old->release();
    }
    if (!node || _notificationNode != node) return;
    node->retain();
    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->release();
}

// ---- scene stack ----

bool Director::isTransitionScene(const Scene* scene) { return dynamic_cast<const TransitionScene*>(scene) != nullptr; }

namespace {
// A scene the director can show: not null, and a transition only once initWithDuration gave it its scenes.
bool directorCanShow(const Scene* scene, const char* caller) {
    if (!scene) {
        log("%s: the scene must not be null", caller);
        return false;
    }
    const auto* transition = dynamic_cast<const TransitionScene*>(scene);
    if (transition && !transition->getInScene()) {
        log("%s: the transition has no scene to show (initWithDuration was not called)", caller);
        return false;
    }
    return true;
}
} // namespace

void Director::runWithScene(Scene* scene) {
    if (tearingDown("Director::runWithScene")) return;
    if (!directorCanShow(scene, "Director::runWithScene")) return;
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (tearingDown("Director::pushScene")) return;
    if (!directorCanShow(scene, "Director::pushScene")) return;
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    if (tearingDown("Director::replaceScene")) return;
    if (!directorCanShow(scene, "Director::replaceScene")) return;
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) return;
    if (Scene* next = _nextScene) {
        // Cleared first and held: its exit calls may set a scene again or take it off the stack.
        _nextScene = nullptr;
        next->retain();
        if (next->isRunning()) next->onExit();
        next->cleanup();
        next->release();
    }
    _sendCleanupToScene = true;
    // The stack holds the next scene's reference; an emptied stack gets the scene pushed instead.
    if (_scenesStack.empty())
        _scenesStack.pushBack(scene);
    else
        _scenesStack.replace(_scenesStack.size() - 1, scene);
    _nextScene = scene;
}

void Director::popScene() {
    if (tearingDown("Director::popScene")) return;
    if (_scenesStack.empty()) {
        log("Director::popScene: the scene stack is empty");
        return;
    }
    const bool poppedNext = _scenesStack.back() == _nextScene;
    _scenesStack.popBack();
    if (_scenesStack.empty()) {
        if (poppedNext) _nextScene = nullptr; // released with the stack's reference
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = static_cast<Scene*>(_scenesStack.back());
    }
}

void Director::popToRootScene() { popToSceneStackLevel(1); }

void Director::popToSceneStackLevel(int level) {
    if (tearingDown("Director::popToSceneStackLevel")) return;
    if (level < 0) {
        log("Director::popToSceneStackLevel: level %d is below 0", level);
        return;
    }
    if (level == 0) {
        end();
        return;
    }
    if (_scenesStack.size() <= level) return;

    // The running scene's exit calls come with the switch.
    if (_scenesStack.back() == _runningScene) _scenesStack.popBack();
    while (_scenesStack.size() > level) {
        Scene* current = static_cast<Scene*>(_scenesStack.back());
        // Held: its exit calls may push, pop or replace scenes.
        current->retain();
        if (current->isRunning()) current->onExit();
        current->cleanup();
        if (!_scenesStack.empty() && _scenesStack.back() == current)
            _scenesStack.popBack();
        else
            _scenesStack.eraseObject(current);
        current->release();
    }
    // A callback that popped the last scene ended the director already.
    if (_scenesStack.empty()) return;
    _nextScene = static_cast<Scene*>(_scenesStack.back());
    _sendCleanupToScene = true;
}

void Director::setNextScene() {
    const bool runningIsTransition = isTransitionScene(_runningScene);

    // The swap comes before any callback: a scene that replaces the scene from its exit or enter calls (an
    // in scene entered by its transition's exit, say) sets the scene after this one, not this one.
    Scene* left = _runningScene;
    Scene* entering = _nextScene;
    const bool cleanupLeft = _sendCleanupToScene;
    _runningScene = entering;
    RenderView::stepSceneEpoch();
    _runningScene->retain(); // before the release: the next scene may be the one left
    _nextScene = nullptr;

    // A transition left before it handed its in scene over stops where it stands: its hand-over would
    // take the stage from the scene replacing it.
    auto* leftTransition = dynamic_cast<TransitionScene*>(left);
    const bool leftCut = leftTransition && leftTransition->hasScenes() && leftTransition->getInScene() != entering;
    if (leftCut) leftTransition->cancel();
    // A transition scene runs the exit calls of the scene it replaces itself, when that is its out scene
    // (one made before the running scene came has another).
    const auto* enteringTransition = dynamic_cast<const TransitionScene*>(entering);
    const bool exitsLeft = !enteringTransition || (leftCut && enteringTransition->getOutScene() != left);
    if (exitsLeft && left) {
        left->onExitTransitionDidStart();
        left->onExit();
        if (cleanupLeft) left->cleanup();
    }
    safeRelease(left);

    // After a transition the in scene it handed over has entered already; any other scene has not.
    if (entering && (!runningIsTransition || !entering->isRunning())) {
        entering->onEnter();
        entering->onEnterTransitionDidFinish();
    }
}

// ---- reset, purge, restart ----

void Director::reset() {
    // The exit calls below run game code: no frame and no scene change of its runs while the scene is walked.
    _tearingDown = true;
    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;
    RenderView::stepSceneEpoch();
    // Nodes that ran actions outside every scene are held by the manager alone: let them go with the game.
    if (_actionManager) _actionManager->removeAllActions();

    dispatchDirectorEvent(RESET);

    if (_scheduler) _scheduler->unscheduleAll();
    if (_eventDispatcher) _eventDispatcher->removeAllEventListeners();

    _scenesStack.clear();
    stopAnimation();
    safeRelease(_notificationNode);
    _tearingDown = false;
    // What the game's code freed goes while the caches its objects let go of are still there.
    Ref::settleFrees();

    // FileUtils is kept: a restarted game boots its scripts through the search paths it set up, and a
    // fresh instance would only know the start-up ones.
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    FontFNT::purgeCachedData();
    FontAtlasRegistry::purgeCachedData();
    FontFreeType::shutdownFreeType();
    ProgramStateRegistry::destroyInstance();
    DebugPrimitives::free();
    GLProgramCache::destroyInstance();
    // Worker threads finish before anything they hand results to goes away.
    AsyncTaskPool::destroyInstance();
    // Also resets the matrix stacks of the director the GL layer is linked to; this one's own follow.
    GL::invalidateStateCache();
    resetMatrixStack();
    RenderState::finalize();

    destroyTextureCache();
}

void Director::purgeDirector() {
    reset();
    if (_openGLView) {
        // The view ends its presentation and drops the reference the director held.
        GLView* view = _openGLView;
        _openGLView = nullptr;
        RenderView::stepSceneEpoch();
        view->end();
    }
    // Forgotten first: should something else still hold this director, the next getInstance() makes a new one.
    if (s_instance == this) s_instance = nullptr;
    // The game ended: what it had not run yet is not run by a later game.
    endCompletionsOf(_scheduler);
    release();
}

void Director::restartDirector() {
    reset();
    // What the game set on the director and the services it keeps goes with the game: the restarted one starts
    // with a launched director's values (the configuration's interval and projection, not paused, its time at
    // the clock's pace, events on, the default clear colour, no depth test for 2D).
    setDefaultValues();
    _paused = false;
    if (_scheduler) _scheduler->setTimeScale(1.0f);
    if (_eventDispatcher && _openGLView) _eventDispatcher->setEnabled(true);
    // The reset left the matrix stacks at identity: the projection a launched director sets comes back, or
    // every conversion between the view and the scene (touches, convertToGL) reads identity matrices.
    if (_openGLView) setGLDefaultValues();
    // The restarted game starts as a launched one: its frames count from 0 (games and shaders time by them),
    // and it draws the random numbers it drew at launch (its particles, its shuffles).
    _totalFrames = 0;
    RandomSource::rewind();
    RenderState::initialize();
    if (_openGLView) {
        setDepthTest(false);
        setClearColor(RgbaFloatColor{0.0f, 0.0f, 0.0f, 1.0f});
    }
    _textureCache = new TextureCache();
    if (_scheduler && _actionManager) _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    startAnimation();
    if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstalledEngine()) {
        ScriptEvent event(kRestartGame, nullptr);
        engine->sendEvent(&event);
    }
}

// ---- matrix stacks ----

void Director::logLastMatrixKept() { log("Director::popMatrix: the last matrix of a stack stays"); }

void Director::loadIdentityMatrix(MatrixStackType type) {
    if (MatrixStack* stack = stackOf(type)) stack->top() = Mat4::IDENTITY;
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (MatrixStack* stack = stackOf(type)) stack->top() = mat;
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (MatrixStack* stack = stackOf(type)) stack->top().multiply(mat);
}

void Director::resetMatrixStack() {
    _modelViewMatrixStack.clear();
    _projectionMatrixStack.clear();
    _textureMatrixStack.clear();
    _modelViewMatrixStack.push(Mat4::IDENTITY);
    _projectionMatrixStack.push(Mat4::IDENTITY);
    _textureMatrixStack.push(Mat4::IDENTITY);
}

// ---- projection and sizes ----

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    setViewport();
    switch (projection) {
    case Projection::_2D: {
        loadIdentityMatrix(MatrixStackType::PROJECTION);
        Mat4 orthographic;
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthographic);
        multiplyMatrix(MatrixStackType::PROJECTION, orthographic);
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
        break;
    }
    case Projection::_3D: {
        const float zeye = getZEye();
        Mat4 perspective;
        Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
        Mat4 lookAt;
        Mat4::createLookAt(Vec3(size.width / 2, size.height / 2, zeye), Vec3(size.width / 2, size.height / 2, 0),
                           Vec3(0.0f, 1.0f, 0.0f), &lookAt);
        loadIdentityMatrix(MatrixStackType::PROJECTION);
        multiplyMatrix(MatrixStackType::PROJECTION, perspective);
        multiplyMatrix(MatrixStackType::PROJECTION, lookAt);
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
        break;
    }
    default:
        break; // custom: the caller fills the stacks
    }
    _projection = projection;
    dispatchDirectorEvent(PROJECTION_CHANGED);
}

void Director::setGLDefaultValues() { setProjection(_projection); }

void Director::setAlphaBlending(bool on) { GL::blendFunc(GL_ONE, on ? GL_ONE_MINUS_SRC_ALPHA : GL_ZERO); }

void Director::setDepthTest(bool on) {
    if (_renderer) _renderer->setDepthTest(on);
}

void Director::setViewport() {
    if (_openGLView) _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO; }

Vec2 Director::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2(); }

void Director::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor != _contentScaleFactor) _contentScaleFactor = scaleFactor;
}

float Director::getZEye() const { return _winSizeInPoints.height / 1.1566f; }

Vec2 Director::convertToGL(const Vec2& point) const {
    if (!_openGLView) return point;
    const Mat4 transform = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
    const Mat4 transformInv = transform.getInversed();
    const float zClip = transform.m[14] / transform.m[15];
    const Size glSize = _openGLView->getDesignResolutionSize();
    const Vec4 clipCoord(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip, 1);
    Vec4 glCoord;
    transformInv.transformVector(clipCoord, &glCoord);
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

Vec2 Director::convertToUI(const Vec2& point) const {
    if (!_openGLView) return point;
    const Mat4 transform = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
    Vec4 clipCoord;
    transform.transformVector(Vec4(point.x, point.y, 0.0f, 1.0f), &clipCoord);
    const float factor = 1.0f / clipCoord.w;
    clipCoord.x *= factor;
    clipCoord.y *= factor;
    clipCoord.z *= factor;
    const Size glSize = _openGLView->getDesignResolutionSize();
    return Vec2(static_cast<float>(glSize.width * (clipCoord.x * 0.5 + 0.5)),
                static_cast<float>(glSize.height * (-clipCoord.y * 0.5 + 0.5)));
}

} // namespace talvik2d
