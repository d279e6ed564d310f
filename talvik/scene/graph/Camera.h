#pragma once

#include <cstdint>

#include "runtime/Mat4.h"
#include "runtime/Size.h"
#include "runtime/Vec2.h"
#include "runtime/Vec3.h"
#include "device/Viewport.h"
#include "renderer/RenderView.h"
#include "scene/graph/Frustum.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class CameraBackgroundBrush;
class Scene;
namespace experimental {
class FrameBuffer;
}

enum class CameraFlag : unsigned short {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
};

// A node a scene renders through: its world transform gives the view, its projection the perspective or
// orthographic volume, and its flag the nodes it draws (those whose camera mask shares a bit). A camera
// registers with its scene when it enters and leaves the scene's list when it exits.
class Camera : public Node, public RenderView {
public:
    enum class Type {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // Left, bottom, width and height; in pixels for the default viewport, fractions of the frame buffer
    // for a camera's own.
    using Viewport = experimental::Viewport;

    // The default camera for the director's projection and window size, depth 0.
    static Camera* create();
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);
    // The running scene's default camera, or null without a running scene.
    static Camera* getDefaultCamera();

    // The camera a scene renders through at the moment (null when none), shared by the whole process.
    static Camera* getVisitingCamera() { return s_visitingCamera; }
    // The renderer culls and orders what is drawn by the view it is handed here.
    static void setVisitingCamera(Camera* camera) {
        s_visitingCamera = camera;
        RenderView::setVisiting(camera);
    }
    static const Viewport& getDefaultViewport() { return experimental::getDefaultViewport(); }
    static void setDefaultViewport(const Viewport& viewport) { experimental::setDefaultViewport(viewport); }

    bool initDefault();
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    Type getType() const { return _type; }
    float getFOV() const { return _fieldOfView; }
    float getAspectRatio() const { return _aspectRatio; }
    float getZoomX() const { return _zoom[0]; }
    float getZoomY() const { return _zoom[1]; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = static_cast<unsigned short>(flag); }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }

    const Mat4& getProjectionMatrix() const { return _projection; }
    // The inverse of the world transform, recomputed only when that transform changed.
    const Mat4& getViewMatrix() const;
    // Read for every node drawn: nothing moved and nothing marked dirty answers without a call.
    const Mat4& getViewProjectionMatrix() const {
        if (_viewEpoch == getTransformEpoch() && !_viewProjectionDirty) return _viewProjection;
        return updateViewProjectionMatrix();
    }
    // projection = matrix x projection.
    void setAdditionalProjection(const Mat4& matrix);
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }
    // Steps whenever any camera's view projection matrix is rebuilt: what was taken from a camera's matrix at
    // the same address is still valid while this reads the same as when it was taken.
    static uint64_t getViewProjectionStamp() { return RenderView::getViewProjectionStamp(); }

    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    // World point to window coordinates (y down) and to GL coordinates (y up), over the director's window.
    Vec2 project(const Vec3& src) const;
    Vec2 projectGL(const Vec3& src) const;
    // Window point (z 0 on the near plane, 1 on the far plane) back to the world.
    Vec3 unproject(const Vec3& src) const;
    Vec3 unprojectGL(const Vec3& src) const;
    void unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;
    void unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const;

    // Distance in front of the camera of the given transform's origin.
    float getDepthInView(const Mat4& transform) const override;
    // Only the running scene's default camera culls; its view projection then.
    const Mat4* getCullingViewProjection() const override;

    void setDepth(int8_t depth);
    int8_t getDepth() const { return _depth; }
    // Scenes render their cameras in ascending order of this.
    int getRenderOrder() const;

    // Whether the box can be seen; the frustum is rebuilt first when the view or projection changed.
    bool isVisibleInFrustum(const AABB& box) const;

    // Retained; the background is cleared with it before the scene is visited.
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    CameraBackgroundBrush* getBackgroundBrush() const { return _clearBrush; }
    bool isBrushValid() const;
    void clearBackground();

    // Retained; null draws to the default frame buffer. Frame buffers order the scene's cameras by id.
    void setFrameBufferObject(experimental::FrameBuffer* fbo);
    experimental::FrameBuffer* getFrameBufferObject() const { return _fbo; }
    void applyFrameBufferObject();
    // The viewport's fractions of the frame buffer, or the default viewport without one.
    void applyViewport();
    void apply();

    void setScene(Scene* scene);
    Scene* getRegisteredScene() const { return _scene; }

    void setViewport(const Viewport& viewport) { _viewport = viewport; }
    const Viewport& getViewport() const { return _viewport; }

    ~Camera() override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    friend class Scene;

protected:
    Camera();
    // A new autoreleased camera that init has set up.
    template <class Init> static Camera* createCamera(Init init);
    const Mat4& updateViewProjectionMatrix() const;
    // The projection was set: the view projection and the frustum are built again when next read.
    void markProjectionChanged();

    static Camera* s_visitingCamera;

    Scene* _scene = nullptr;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    // The transform epoch at which _viewInv was last compared with the world transform (0: never).
    mutable uint64_t _viewEpoch = 0;
    Type _type{}; // set by the perspective and orthographic inits
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    bool _viewProjectionUpdated = false;
    unsigned short _cameraFlag = 1;
    mutable Frustum _frustum;
    mutable bool _frustumDirty = true;
    int8_t _depth = -1;
    CameraBackgroundBrush* _clearBrush = nullptr;
    Viewport _viewport;
    experimental::FrameBuffer* _fbo = nullptr;
};

} // namespace talvik2d
