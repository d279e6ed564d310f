#pragma once

#include <string>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "editor-support/scene-editor/armature/ColliderDetector.h"
#include "runtime/Rect.h"

namespace talvik2d {
class Node;
}

namespace talvikstudio {

class Bone;
class Skin;

// One display a bone can show: its node, its description and its colliders.
class DecorativeDisplay : public Ref {
public:
    static DecorativeDisplay* create();
    ~DecorativeDisplay() override;

    virtual bool init() { return true; }
    virtual void setDisplay(talvik2d::Node* display);
    virtual talvik2d::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

private:
    talvik2d::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

// The displays of one bone, one per display index, at most one of them shown.
class DisplayManager : public Ref {
public:
    static DisplayManager* create(Bone* bone);
    DisplayManager() = default;
    ~DisplayManager() override;

    virtual bool init(Bone* bone);
    virtual void initDisplayList(BoneData* boneData);

    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(talvik2d::Node* display, int index);
    void removeDisplay(int index);
    const Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    talvik2d::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    int getDisplayRenderNodeType() const { return _displayType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }

    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    talvik2d::Size getContentSize() const;
    talvik2d::Rect getBoundingBox() const;
    talvik2d::Vec2 getAnchorPoint() const;
    talvik2d::Vec2 getAnchorPointInPoints() const;

    virtual bool containPoint(const talvik2d::Vec2& point);
    virtual bool containPoint(float x, float y);

    virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

    Bone* getBone() const { return _bone; }
    // The owning bone is going: nothing may reach it through this manager any more.
    void detachBone();

private:
    void releaseRenderNode();
    // The display at the index, or a new one appended when the index lies outside the list.
    DecorativeDisplay* decorativeDisplayFor(int index);

    Vector<DecorativeDisplay*> _decoDisplayList;
    talvik2d::Node* _displayRenderNode = nullptr;
    int _displayType = CS_DISPLAY_MAX;
    // Retained while it is current, so a rebuilt or shortened list cannot free it.
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    Bone* _bone = nullptr;
};

// Builds display nodes from display descriptions and keeps them on their bone.
namespace ArmatureDisplayFactory {

void addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
void updateDisplay(Bone* bone, float dt, bool dirty);
void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName, Skin* skin);
void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);

} // namespace ArmatureDisplayFactory

} // namespace talvikstudio
