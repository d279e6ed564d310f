#pragma once

#include <vector>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "runtime/Mat4.h"

namespace talvikstudio {

class Bone;

// Contours are not filtered: no physics engine reads them. The name exists for scripts.
class ColliderFilter {};

// One contour's vertices as last moved by its detector.
class ColliderBody : public Ref {
public:
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    virtual std::vector<Vec2>& getCalculatedVertexList() { return _calculatedVertexList; }
    ContourData* getContourData() const { return _contourData; }

private:
    std::vector<Vec2> _calculatedVertexList;
    ContourData* _contourData = nullptr;
};

// The contours of one display, moved into the armature's parent space while the display is shown.
class ColliderDetector : public Ref {
public:
    static ColliderDetector* create();
    static ColliderDetector* create(Bone* bone);
    ~ColliderDetector() override;

    virtual bool init();
    virtual bool init(Bone* bone);

    void addContour(ContourData* contourData);
    void addContours(const Vector<ContourData*>& contourDataList);
    void removeAll() { _colliderBodyList.clear(); }
    void updateTransform(const talvik2d::Mat4& transform);
    void setActive(bool active) { _active = active; }
    bool getActive() const { return _active; }
    const Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }

    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

private:
    Vector<ColliderBody*> _colliderBodyList;
    Bone* _bone = nullptr;
    bool _active = false;
};

} // namespace talvikstudio
