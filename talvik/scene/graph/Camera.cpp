#include "scene/graph/Camera.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "renderer/BackgroundPainter.h"
#include "renderer/FrameBuffer.h"
#include "runtime/Director.h"
#include "runtime/Vec4.h"
#include "scene/graph/CameraBackgroundDepthBrush.h"
#include "scene/graph/Scene.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

Camera* Camera::s_visitingCamera = nullptr;

Camera::Camera() {
    _clearBrush = CameraBackgroundBrush::createDepthBrush(1.0f);
    safeRetain(_clearBrush);
}

Camera::~Camera() {
    // A script can register a camera with a scene outside the scene's tree: the scene must not keep it.
    setScene(nullptr);
    safeRelease(_fbo);
    safeRelease(_clearBrush);
}

template <class Init> Camera* Camera::createCamera(Init init) {
    Camera* camera = new (std::nothrow) Camera();
    if (!camera) return nullptr;
    init(camera);
    camera->autorelease();
    return camera;
}

Camera* Camera::create() {
    Camera* camera = createCamera([](Camera* c) { c->initDefault(); });
    if (camera) camera->setDepth(0);
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    return createCamera([&](Camera* c) { c->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane); });
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    return createCamera([&](Camera* c) { c->initOrthographic(zoomX, zoomY, nearPlane, farPlane); });
}

Camera* Camera::getDefaultCamera() {
    Director* director = Director::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    return scene ? scene->getDefaultCamera() : nullptr;
}

bool Camera::initDefault() {
    Director* director = Director::getInstance();
    if (!director) return false;
    const Size size = director->getWinSize();
    switch (director->getProjection()) {
    case Director::Projection::_3D: {
        const float zeye = director->getZEye();
        initPerspective(60.0f, size.width / size.height, 10.0f, zeye + size.height / 2.0f);
        const Vec3 eye(size.width / 2.0f, size.height / 2.0f, zeye);
        const Vec3 center(size.width / 2.0f, size.height / 2.0f, 0.0f);
        setPosition3D(eye);
        lookAt(center, Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    case Director::Projection::_2D:
        initOrthographic(size.width, size.height, -1024.0f, 1024.0f);
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    default:
        break;
    }
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    _fieldOfView = fieldOfView;
    _aspectRatio = aspectRatio;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
    _type = Type::PERSPECTIVE;
    markProjectionChanged();
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createOrthographicOffCenter(0.0f, _zoom[0], 0.0f, _zoom[1], _nearPlane, _farPlane, &_projection);
    _type = Type::ORTHOGRAPHIC;
    markProjectionChanged();
    return true;
}

void Camera::markProjectionChanged() {
    _viewProjectionDirty = true;
    _frustumDirty = true;
    // The renderer keeps its culling inputs while the scene epoch stands.
    stepSceneEpoch();
}

const Mat4& Camera::getViewMatrix() const {
    // No node's transform or parent changed since the last look: the world transform is the same.
    const uint64_t epoch = getTransformEpoch();
    if (_viewEpoch == epoch) return _view;
    _viewEpoch = epoch;
    const Mat4 viewInv = getNodeToWorldTransform();
    // Bitwise: any change of the world transform, however small, invalidates the view.
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0) {
        _viewProjectionDirty = true;
        _frustumDirty = true;
        _viewInv = viewInv;
        _view = viewInv.getInversed();
    }
    return _view;
}

const Mat4& Camera::updateViewProjectionMatrix() const {
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
        stepViewProjectionStamp();
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& matrix) {
    _projection = matrix * _projection;
    markProjectionChanged();
    getViewProjectionMatrix();
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    // A view matrix holds the camera's axes as its rows: its transposed rotation is the camera's rotation.
    Mat4 view;
    Mat4::createLookAt(getPosition3D(), target, up, &view);
    Mat4 rotation = view.getTransposed();
    rotation.m[3] = rotation.m[7] = rotation.m[11] = 0.0f;

    Quaternion quat;
    Quaternion::createFromRotationMatrix(rotation, &quat);
    quat.normalize();
    setRotationQuat(quat);
}

namespace {

Size directorWindowSize() {
    Director* director = Director::getInstance();
    return director ? director->getWinSize() : Size::ZERO;
}

} // namespace

Vec2 Camera::project(const Vec3& src) const {
    const Size size = directorWindowSize();
    const Vec4 clip = getViewProjectionMatrix() * Vec4(src.x, src.y, src.z, 1.0f);
    const float ndcX = clip.x / clip.w, ndcY = clip.y / clip.w;
    return Vec2(size.width * (ndcX + 1.0f) * 0.5f, size.height * (1.0f - (ndcY + 1.0f) * 0.5f));
}

Vec2 Camera::projectGL(const Vec3& src) const {
    const Size size = directorWindowSize();
    const Vec4 clip = getViewProjectionMatrix() * Vec4(src.x, src.y, src.z, 1.0f);
    const float ndcX = clip.x / clip.w, ndcY = clip.y / clip.w;
    return Vec2(size.width * (ndcX + 1.0f) * 0.5f, size.height * (ndcY + 1.0f) * 0.5f);
}

Vec3 Camera::unproject(const Vec3& src) const {
    Vec3 dst;
    unproject(directorWindowSize(), &src, &dst);
    return dst;
}

Vec3 Camera::unprojectGL(const Vec3& src) const {
    Vec3 dst;
    unprojectGL(directorWindowSize(), &src, &dst);
    return dst;
}

namespace {

Vec3 unprojectNormalized(const Mat4& viewProjection, float x, float y, float z) {
    Vec4 screen(x * 2.0f - 1.0f, y * 2.0f - 1.0f, z * 2.0f - 1.0f, 1.0f);
    screen = viewProjection.getInversed() * screen;
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    return Vec3(screen.x, screen.y, screen.z);
}

} // namespace

void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const {
    *dst = unprojectNormalized(getViewProjectionMatrix(), src->x / viewport.width,
                               (viewport.height - src->y) / viewport.height, src->z);
}

void Camera::unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const {
    *dst = unprojectNormalized(getViewProjectionMatrix(), src->x / viewport.width, src->y / viewport.height, src->z);
}

float Camera::getDepthInView(const Mat4& transform) const {
    const Mat4 view = getNodeToWorldTransform().getInversed();
    return -(view.m[2] * transform.m[12] + view.m[6] * transform.m[13] + view.m[10] * transform.m[14] + view.m[14]);
}

const Mat4* Camera::getCullingViewProjection() const {
    Director* director = Director::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    if (!scene || this != scene->getDefaultCamera()) return nullptr;
    return &getViewProjectionMatrix();
}

void Camera::setDepth(int8_t depth) {
    if (_depth == depth) return;
    _depth = depth;
    if (_scene) _scene->setCameraOrderDirty();
}

int Camera::getRenderOrder() const {
    // Cameras that draw into a frame buffer of their own order by its id; the others share 127.
    const int base = _fbo ? (static_cast<int>(_fbo->getFID()) << 8) : (127 << 8);
    return base + _depth;
}

bool Camera::isVisibleInFrustum(const AABB& box) const {
    // The view matrix notices a moved camera and marks the frustum stale.
    getViewProjectionMatrix();
    if (_frustumDirty) {
        _frustum.initFrustum(this);
        _frustumDirty = false;
    }
    return !_frustum.isOutOfFrustum(box);
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush) {
    safeRetain(brush);
    safeRelease(_clearBrush);
    _clearBrush = brush;
}

bool Camera::isBrushValid() const { return _clearBrush != nullptr && _clearBrush->isValid(); }

void Camera::clearBackground() {
    if (_clearBrush) _clearBrush->drawBackground(this);
}

void Camera::setFrameBufferObject(experimental::FrameBuffer* fbo) {
    safeRetain(fbo);
    safeRelease(_fbo);
    _fbo = fbo;
    if (_scene) _scene->setCameraOrderDirty();
}

void Camera::applyFrameBufferObject() {
    if (_fbo)
        _fbo->applyFBO();
    else
        experimental::FrameBuffer::applyDefaultFBO();
}

void Camera::applyViewport() {
    if (_fbo) {
        const unsigned int width = _fbo->getWidth(), height = _fbo->getHeight();
        BackgroundPainter::setViewport(saturatedInt(_viewport._left * width), saturatedInt(_viewport._bottom * height),
                                       saturatedInt(_viewport._width * width),
                                       saturatedInt(_viewport._height * height));
    } else {
        const Viewport& fallback = getDefaultViewport();
        BackgroundPainter::setViewport(saturatedInt(fallback._left), saturatedInt(fallback._bottom),
                                       saturatedInt(fallback._width), saturatedInt(fallback._height));
    }
}

void Camera::apply() {
    applyFrameBufferObject();
    applyViewport();
}

void Camera::setScene(Scene* scene) {
    if (_scene == scene) return;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end()) cameras.erase(it);
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = _scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            _scene->setCameraOrderDirty();
        }
    }
}

void Camera::onEnter() {
    if (!_scene) {
        if (Scene* scene = getScene()) setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace talvik2d
