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

namespace talvik2d {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _cameraOrderDirty = true;
    _defaultCamera = Camera::create();
    addChild(_defaultCamera);
    if (_eventDispatcher) {
        _event = _eventDispatcher->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                          [this](EventCustom* event) { onProjectionChanged(event); });
        safeRetain(_event);
        _eventOwner = _eventDispatcher;
        _eventOwner->retain();
    }
    Camera::setVisitingCamera(nullptr);
}

Scene::~Scene() {
    // The dispatcher the listener was registered with, even when the director has gone since.
    if (_eventOwner) {
        _eventOwner->removeEventListener(_event);
        _eventOwner->release();
    }
    safeRelease(_event);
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

std::string Scene::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", _tag);
    return text;
}

void Scene::removeAllChildren() {
    if (_defaultCamera) _defaultCamera->retain();
    Node::removeAllChildren();
    if (_defaultCamera) {
        addChild(_defaultCamera);
        _defaultCamera->release();
    }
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
    // By index: a camera may leave the list while the scene is visited.
    for (size_t i = 0; i < cameras.size(); ++i) {
        Camera* camera = cameras[i];
        if (!camera->isVisible()) continue;
        Camera::setVisitingCamera(camera);
        if (_director) {
            _director->pushMatrix(MatrixStackType::PROJECTION);
            _director->loadMatrix(MatrixStackType::PROJECTION, camera->getViewProjectionMatrix());
        }
        visit(renderer, transform, 0);
        if (renderer) renderer->render();
        if (_director) _director->popMatrix(MatrixStackType::PROJECTION);
    }
    Camera::setVisitingCamera(nullptr);
    // A camera may have drawn into its own frame buffer; the next drawing goes to the view again.
    experimental::FrameBuffer::applyDefaultFBO();
}

void Scene::stepPhysicsAndNavigation(float /*deltaTime*/) {}

void Scene::onProjectionChanged(EventCustom* /*event*/) {
    if (_defaultCamera) _defaultCamera->initDefault();
}

} // namespace talvik2d
