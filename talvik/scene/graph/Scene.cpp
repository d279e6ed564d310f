#include "scene/graph/Scene.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "renderer/FrameBuffer.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "scene/graph/Camera.h"
#include "scene/graph/SceneWorld.h"

namespace talvik2d {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _cameraOrderDirty = true;
    // Held of its own: a script may take it out of the children, and removeAllChildren puts it back.
    _defaultCamera = Camera::create();
    safeRetain(_defaultCamera);
    addChild(_defaultCamera);
    if (EventDispatcher* dispatcher = _services->eventDispatcher) {
        _event.keep(dispatcher,
                    dispatcher->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                       [this](EventCustom* event) { onProjectionChanged(event); }));
    }
    Camera::setVisitingCamera(nullptr);
}

namespace {

Scene::WorldFactory& scenePhysicsFactory() {
    static Scene::WorldFactory factory;
    return factory;
}

Scene::WorldFactory& scenePhysics3DFactory() {
    static Scene::WorldFactory factory;
    return factory;
}

template <class T> void sceneReplaceRetained(T*& field, T* value) {
    safeRetain(value);
    safeRelease(field);
    field = value;
}

} // namespace

void Scene::setPhysicsWorldFactory(WorldFactory factory) { scenePhysicsFactory() = std::move(factory); }

void Scene::setPhysics3DWorldFactory(WorldFactory factory) { scenePhysics3DFactory() = std::move(factory); }

Scene::~Scene() {
    // Cameras registered here outlive it only without their link back.
    for (Camera* camera : _cameras)
        if (camera->_scene == this) camera->_scene = nullptr;
    _cameras.clear();
    safeRelease(_physics3DWorld);
    safeRelease(_physics3DDebugCamera);
    safeRelease(_navMesh);
    safeRelease(_navMeshDebugCamera);
    // The dispatcher the listener was registered with, even when the director has gone since.
    _event.reset();
    safeRelease(_physicsWorld);
    safeRelease(_defaultCamera);
}

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

Scene* Scene::createWithSize(const Size& size) {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->initWithSize(size)) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    if (_director) setContentSize(_director->getWinSize());
    return true;
}

bool Scene::initWithSize(const Size& size) {
    setContentSize(size);
    return true;
}

Scene* Scene::createWithPhysics() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->initWithPhysics()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::initWithPhysics() {
    if (scenePhysicsFactory()) sceneReplaceRetained(_physicsWorld, scenePhysicsFactory()(this));
    if (!_director) return false;
    setContentSize(_director->getWinSize());
    if (scenePhysics3DFactory()) sceneReplaceRetained(_physics3DWorld, scenePhysics3DFactory()(this));
    return _physics3DWorld != nullptr;
}

void Scene::setNavMesh(SceneWorld* navMesh) {
    if (navMesh == _navMesh) return;
    sceneReplaceRetained(_navMesh, navMesh);
}

void Scene::setPhysics3DDebugCamera(Camera* camera) { sceneReplaceRetained(_physics3DDebugCamera, camera); }

void Scene::setNavMeshDebugCamera(Camera* camera) { sceneReplaceRetained(_navMeshDebugCamera, camera); }

std::string Scene::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", _tag);
    return text;
}

void Scene::removeAllChildren() {
    Node::removeAllChildren();
    // Unless a callback of the children that left gave it another parent.
    if (_defaultCamera && !_defaultCamera->getParent()) addChild(_defaultCamera);
}

const std::vector<Camera*>& Scene::getCameras() {
    if (_cameraOrderDirty) {
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::render(Renderer* renderer) {
    const Mat4 transform = getNodeToParentTransform();
    const std::vector<Camera*>& cameras = getCameras();
    Camera* defaultCamera = nullptr;
    // By index: a camera may leave the list while the scene is visited.
    for (size_t i = 0; i < cameras.size(); ++i) {
        Camera* camera = cameras[i];
        if (!camera->isVisible()) continue;
        Camera::setVisitingCamera(camera);
        if (camera->getCameraFlag() == static_cast<unsigned short>(CameraFlag::DEFAULT)) defaultCamera = camera;
        if (_director) {
            _director->pushMatrix(MatrixStackType::PROJECTION);
            _director->loadMatrix(MatrixStackType::PROJECTION, camera->getViewProjectionMatrix());
        }
        // Bound and cleared as the drawing starts, after the visit (Renderer::deferUntilDrawing); held until
        // then, as the visit may take the camera out of the scene.
        camera->retain();
        const auto startDrawing = [camera] {
            camera->apply();
            camera->clearBackground();
            camera->release();
        };
        if (renderer)
            renderer->deferUntilDrawing(startDrawing);
        else
            startDrawing();
        {
            // No game code runs from here until the frame is drawn: visits queue what they read, uncopied.
            Renderer::SceneWalk walk(renderer);
            visit(renderer, transform, 0);
        }
        if (_navMesh && camera == _navMeshDebugCamera) _navMesh->debugDraw(renderer);
        if (renderer) renderer->render();
        if (_director) _director->popMatrix(MatrixStackType::PROJECTION);
    }
    // With no debug camera and no default camera this frame there is nothing to draw the 3D debug view with.
    Camera* debugCamera = _physics3DDebugCamera ? _physics3DDebugCamera : defaultCamera;
    if (_physics3DWorld && _physics3DWorld->isDebugDrawEnabled() && debugCamera && _director) {
        _director->pushMatrix(MatrixStackType::PROJECTION);
        _director->loadMatrix(MatrixStackType::PROJECTION, debugCamera->getViewProjectionMatrix());
        _physics3DWorld->debugDraw(renderer);
        if (renderer) renderer->render();
        _director->popMatrix(MatrixStackType::PROJECTION);
    }
    Camera::setVisitingCamera(nullptr);
    // A camera may have drawn into its own frame buffer; the next drawing goes to the view again.
    experimental::FrameBuffer::applyDefaultFBO();
}

void Scene::stepPhysicsAndNavigation(float deltaTime) {
    if (_physicsWorld && _physicsWorld->isAutoStep()) _physicsWorld->update(deltaTime, false);
    if (_physics3DWorld) _physics3DWorld->update(deltaTime, false);
    if (_navMesh) _navMesh->update(deltaTime, false);
}

void Scene::onProjectionChanged(EventCustom* /*event*/) {
    if (_defaultCamera) _defaultCamera->initDefault();
}

} // namespace talvik2d
