#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/KeptListener.h"
#include "runtime/Size.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class BaseLight;
class Camera;
class EventCustom;
class EventDispatcher;
class EventListenerCustom;
class SceneWorld;

// The root of a node tree the director runs. It renders itself once per registered camera, in the
// cameras' render order, and keeps its default camera (a child of its own) in step with the director's
// projection.
class Scene : public Node {
public:
    static Scene* create();
    static Scene* createWithSize(const Size& size);

    ~Scene() override;

    std::string getDescription() const override;
    // Keeps the default camera: it is added back after every other child went.
    void removeAllChildren() override;
    // Content size = the director's window size.
    bool init() override;
    bool initWithSize(const Size& size);
    // Window-sized, with a 2D physics world and a 3D one from the installed factories; false without a
    // director or when the 3D world could not be made (no factory counts as failure).
    bool initWithPhysics();
    static Scene* createWithPhysics();

    // Installed by the physics subsystems; empty by default.
    using WorldFactory = std::function<SceneWorld*(Scene*)>;
    static void setPhysicsWorldFactory(WorldFactory factory);
    static void setPhysics3DWorldFactory(WorldFactory factory);

    // For every visible camera in render order: make it the visiting camera, load its view-projection
    // into the director's projection stack, visit the scene and draw what was queued.
    virtual void render(Renderer* renderer);

    Camera* getDefaultCamera() const { return _defaultCamera; }
    // Sorted stably by render order first when the order is marked stale.
    const std::vector<Camera*>& getCameras();
    void setCameraOrderDirty() { _cameraOrderDirty = true; }
    std::vector<BaseLight*>& getLights() { return _lights; }

    // Steps the scene's physics worlds and navigation mesh; a scene without them has nothing to step.
    void stepPhysicsAndNavigation(float deltaTime);

    SceneWorld* getPhysicsWorld() const { return _physicsWorld; }
    SceneWorld* getPhysics3DWorld() const { return _physics3DWorld; }
    SceneWorld* getNavMesh() const { return _navMesh; }
    // Each retains the new one and releases the old one.
    void setNavMesh(SceneWorld* navMesh);
    void setPhysics3DDebugCamera(Camera* camera);
    void setNavMeshDebugCamera(Camera* camera);

    void onProjectionChanged(EventCustom* event);

protected:
    friend class Camera;

    Scene();

    std::vector<Camera*> _cameras;    // not retained: cameras leave the list when they exit
    Camera* _defaultCamera = nullptr; // retained
    bool _cameraOrderDirty = true;
    KeptListener<EventListenerCustom> _event;
    std::vector<BaseLight*> _lights;
    SceneWorld* _physicsWorld = nullptr;   // retained
    SceneWorld* _physics3DWorld = nullptr; // retained
    Camera* _physics3DDebugCamera = nullptr;
    SceneWorld* _navMesh = nullptr;
    Camera* _navMeshDebugCamera = nullptr;
};

} // namespace talvik2d
