#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/EngineTask.h"
#include "runtime/Mat4.h"
#include "runtime/MatrixStack.h"
#include "runtime/Ref.h"
#include "runtime/Size.h"
#include "runtime/Vec2.h"
#include "runtime/Vector.h"

namespace talvik2d {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;
struct RgbaFloatColor;

namespace experimental {
class FrameBuffer;
}

// The engine's version text.
const char* talvik2dVersion();

enum class MatrixStackType {
    MODELVIEW = 0,
    PROJECTION = 1,
    TEXTURE = 2,
};

// The main-loop singleton: owns the services every frame needs, the running scene and the scene stack,
// the projection and the matrix stacks, and turns each tick of the platform's frame driver into a frame.
//
// Headless and deterministic runs: by default the delta time of a frame is measured on the wall clock.
// A test (or a game's own test) can instead
//   - install its own clock with setClock(), which the director reads wherever it would read the wall
//     clock (delta time, frame statistics), or
//   - give every frame the same delta with setFixedDeltaTime(dt), or
//   - step one frame with an explicit delta with mainLoop(dt).
// In all three forms the engine's own rule stays: the first frame after startAnimation() or resume()
// (runWithScene() starts the animation) has delta time 0, and a delta time is never negative.
// Stepping N frames is then a loop of N mainLoop() calls; no GL view is needed for it.
class Director : public Ref {
public:
    enum class Projection {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_BEFORE_UPDATE;
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_RESET;

    // Wall-clock time as the director measures frames.
    struct WallTime {
        int64_t seconds = 0;
        int64_t microseconds = 0;
    };
    // Fills the time and returns true, or returns false when the clock cannot be read.
    using Clock = std::function<bool(WallTime*)>;

    // Creates the director on the first call; null only when it cannot be allocated. Inline: the renderer
    // asks for it for every node it culls.
    static Director* getInstance() { return s_instance ? s_instance : createInstance(); }
    // The director if one was made, null otherwise (never makes one).
    static Director* getInstanceIfMade() { return s_instance; }

    ~Director() override;

    virtual bool init();
    // Seconds between frames (1/60 by default). The platform's frame driver reads it before every tick.
    virtual void setAnimationInterval(float interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    // One tick: purge or restart when asked for, else draw a frame and clear the autorelease pool.
    virtual void mainLoop() = 0;
    // One tick whose frame uses dt (clamped at 0) instead of the clock; see the class comment.
    void mainLoop(float dt);

    void setDefaultValues();

    // Take effect at the start of the next tick, never in the middle of a frame. Refused while the director
    // tears its game down (an exit hook's call there): it would end, or restart, the game that comes next.
    void end();
    void restart();

    // A pause stops the scheduler's updates, not what keeps its own time through it.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    // Called with each frame drawn while paused and its length (the paused frames' interval): the sound's
    // clock goes on through a pause as a device's does. One function an owner; null removes it.
    void setPausedFrameFunction(const void* owner, std::function<void(float)> function);

    float getAnimationInterval() const { return _animationInterval; }
    float getDeltaTime() const { return _deltaTime; }
    void setNextDeltaTimeZero(bool value) { _nextDeltaTimeZero = value; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }

    unsigned int getTotalFrames() const { return _totalFrames; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    float getFrameRate() const { return _frameRate; }
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }

    void purgeCachedData();

    // Clock and delta injection for headless runs.
    void setClock(Clock clock);
    // A positive dt replaces the measured delta of every frame; 0 measures again.
    void setFixedDeltaTime(float dt) { _fixedDeltaTime = dt > 0.0f ? dt : 0.0f; }
    float getFixedDeltaTime() const { return _fixedDeltaTime; }

    // Services. Setters retain the new object before releasing the old one.
    Scheduler* getScheduler() const { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    // From any thread: runs the function on the engine thread in the scheduler of the director current
    // when it is queued. With no director it waits for the next one's scheduler. One the game has not run when
    // it ends (or, waiting, when the application ends) is dropped unrun, with what it holds.
    static void performInEngineThread(EngineTask function);
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    Console* getConsole() const { return _console; }

    GLView* getOpenGLView() const { return _openGLView; }
    // The view must not be null; installing the current view changes nothing.
    void setOpenGLView(GLView* view);
    // The frame buffer of the view, held from the first view on; null before.
    experimental::FrameBuffer* getDefaultFBO() const { return _defaultFBO; }
    // The colour every frame starts from (the default frame buffer's clear colour).
    void setClearColor(const RgbaFloatColor& clearColor);

    Node* getNotificationNode() const { return _notificationNode; }
    // The old node exits and is cleaned up; the new one enters. Null only removes the old one.
    void setNotificationNode(Node* node);

    // Scene stack. Every request takes effect at the next frame's drawing step.
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    Scene* getRunningScene() const { return _runningScene; }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    // Number of scenes on the stack (the running or pending scene is the top).
    ssize_t getSceneStackDepth() const { return _scenesStack.size(); }

    // Matrix stacks. An unknown type does nothing (getMatrix then reads the model-view stack); the last
    // matrix of a stack is never popped.
    // Inline: every node's visit pushes and pops.
    void pushMatrix(MatrixStackType type) {
        if (MatrixStack* stack = stackOf(type)) stack->pushTop();
    }
    // pushMatrix, then loadMatrix of mat, in one step (every node's visit does both).
    void pushMatrix(MatrixStackType type, const Mat4& mat) {
        if (MatrixStack* stack = stackOf(type)) stack->push(mat);
    }
    void popMatrix(MatrixStackType type) {
        if (MatrixStack* stack = stackOf(type))
            if (!stack->pop()) logLastMatrixKept();
    }
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    const Mat4& getMatrix(MatrixStackType type) const {
        switch (type) {
        case MatrixStackType::PROJECTION:
            return _projectionMatrixStack.top();
        case MatrixStackType::TEXTURE:
            return _textureMatrixStack.top();
        default:
            return _modelViewMatrixStack.top();
        }
    }
    void resetMatrixStack();

    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }
    void setGLDefaultValues();
    // Premultiplied-alpha blending on, or blending off (source ONE, destination ZERO).
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setViewport();

    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    float getZEye() const;

    // Window coordinates (origin top left, y down) to GL coordinates (origin bottom left, y up) and back,
    // through the current projection and model-view. Without a GL view the point comes back unchanged.
    Vec2 convertToGL(const Vec2& point) const;
    Vec2 convertToUI(const Vec2& point) const;

    void drawScene();

private:
    static Director* createInstance();
    static Director* s_instance;
    friend bool directorExists();

protected:
    friend class GLView; // a new design resolution becomes the window size

    enum DirectorEvent {
        AFTER_DRAW = 0,
        AFTER_VISIT,
        BEFORE_UPDATE,
        AFTER_UPDATE,
        PROJECTION_CHANGED,
        RESET,
        DIRECTOR_EVENT_COUNT,
    };

    Director();

    void purgeDirector();
    void restartDirector();
    void reset();
    // Joins the texture loader, then releases the cache.
    void destroyTextureCache();
    void setNextScene();
    void calculateDeltaTime();
    void calculateMPF();
    bool readClock(WallTime* now) const;
    void dispatchDirectorEvent(DirectorEvent which);
    MatrixStack* stackOf(MatrixStackType type) {
        switch (type) {
        case MatrixStackType::MODELVIEW:
            return &_modelViewMatrixStack;
        case MatrixStackType::PROJECTION:
            return &_projectionMatrixStack;
        case MatrixStackType::TEXTURE:
            return &_textureMatrixStack;
        }
        return nullptr;
    }
    static void logLastMatrixKept();
    // Whether a scene plays a transition between two others (such scenes run the enter and exit calls).
    static bool isTransitionScene(const Scene* scene);

    bool _purgeDirectorInNextLoop = false;
    // A frame is being drawn: callbacks that ask for another frame (or the director's end) meanwhile are refused,
    // the frame under way would find its scene, its render queue or the director freed under it.
    bool _drawingFrame = false;
    bool _restartDirectorInNextLoop = false;
    // reset() runs: the exit calls it makes may run no frame and change no scene under its walk.
    bool _tearingDown = false;
    // Refused while tearing down, said in a line naming CALLER.
    bool tearingDown(const char* caller) const;

    MatrixStack _modelViewMatrixStack;
    MatrixStack _projectionMatrixStack;
    MatrixStack _textureMatrixStack;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _directorEvents[DIRECTOR_EVENT_COUNT] = {};

    float _deltaTime = 0.0f;
    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;

    float _animationInterval = 1.0f / 60;
    float _oldAnimationInterval = 1.0f / 60;

    bool _displayStats = false;
    float _frameRate = 0.0f;
    bool _paused = false;
    std::vector<std::pair<const void*, std::function<void(float)>>> _pausedFrameFunctions;
    unsigned int _totalFrames = 0;
    float _secondsPerFrame = 1.0f;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    // Scenes, held as Ref: this header names the scene only by declaration (the scene is a floor above).
    Vector<Ref*> _scenesStack;

    WallTime* _lastUpdate = nullptr;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

    Node* _notificationNode = nullptr;
    Renderer* _renderer = nullptr;
    Console* _console = nullptr;
    experimental::FrameBuffer* _defaultFBO = nullptr;

    Clock _clock;
    float _fixedDeltaTime = 0.0f;
    float _injectedDeltaTime = -1.0f; // >= 0 for the frame of one mainLoop(dt)
};

} // namespace talvik2d
