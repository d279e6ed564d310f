#pragma once

#include <string>
#include <vector>

#include "runtime/Size.h"
#include "scene/graph/Node.h"

namespace talvik2d {

class BaseLight;
class Camera;
class EventCustom;
class EventDispatcher;
class EventListenerCustom;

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

    void onProjectionChanged(EventCustom* event);

protected:
    friend class Camera;

    Scene();

    std::vector<Camera*> _cameras; // not retained: cameras leave the list when they exit
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    EventListenerCustom* _event = nullptr;
    EventDispatcher* _eventOwner = nullptr; // where _event is registered; retained
    std::vector<BaseLight*> _lights;
};

} // namespace talvik2d
