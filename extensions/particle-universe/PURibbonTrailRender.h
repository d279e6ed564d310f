#pragma once

#include <map>
#include <vector>

#include "PUBillboardChain.h"
#include "PUParticle3D.h"
#include "PURender.h"

namespace talvik2d {

class Node;

// One chain per followed node: the head sticks to the node, an element is dropped every element length.
class PURibbonTrail : public PUBillboardChain {
public:
    PURibbonTrail(const std::string& name, const std::string& textureFile = "", size_t maxElements = 20,
                  size_t numberOfChains = 1, bool useTextureCoords = true, bool useColours = true);
    void setMaxChainElements(size_t maxElements) override;
    void setNumberOfChains(size_t numChains) override;
    void clearChain(size_t chainIndex) override;

    void addNode(Node* node);
    void removeNode(Node* node);
    size_t getChainIndexForNode(Node* node) const;
    void setTrailLength(float length);
    float getTrailLength() const { return _trailLength; }
    void setInitialColour(size_t chain, const Vec4& colour);
    const Vec4& getInitialColour(size_t chain) const { return _initialColour[chain]; }
    void setColourChange(size_t chain, const Vec4& change);
    const Vec4& getColourChange(size_t chain) const { return _deltaColour[chain]; }
    void setInitialWidth(size_t chain, float width);
    float getInitialWidth(size_t chain) const { return _initialWidth[chain]; }
    void setWidthChange(size_t chain, float change);
    float getWidthChange(size_t chain) const { return _deltaWidth[chain]; }
    float getElementLength() const { return _elemLength; }
    bool needsTimeUpdate() const { return _needTimeUpdate; }

    void update(float deltaTime);
    // What that many calls of update(deltaTime) in a row do, in one pass: a trail that has caught up with its
    // node stays as it is while the node stands still, and an element's fade is taken again only while it
    // still changes the element.
    void update(float deltaTime, size_t times);
    void updateTrail(size_t chain, Node* node);
    void fadeStep(float deltaTime);
    void resetTrail(size_t chain, Node* node);
    void resetAllTrails();

    Node* parentNode = nullptr; // not counted

private:
    Vec3 nodePosition(Node* node) const;
    void updateNeedTimeUpdate();
    // One call's step of the fade clock: whether that call fades the trail.
    bool fadeClockTicks(float deltaTime);
    // That many fade steps on every element of the chain but its head.
    void fadeChain(size_t chain, float deltaTime, size_t times);
    // updateTrail; false when it left the chain as it was.
    bool advanceTrail(size_t chain, Node* node);

    std::vector<Node*> _nodeList;
    std::vector<size_t> _nodeToChainSegment;
    std::vector<size_t> _freeChains;
    std::map<Node*, size_t> _nodeToSegMap;
    float _trailLength = 100.0f;
    float _elemLength;
    float _squaredElemLength;
    std::vector<Vec4> _initialColour;
    std::vector<Vec4> _deltaColour;
    std::vector<float> _initialWidth;
    std::vector<float> _deltaWidth;
    bool _needTimeUpdate = false;
    float _fadeAccumulator = 0.0f;       // this trail's own: two effects never share their fading
    std::vector<size_t> _fadingCalls;    // scratch of update(deltaTime, times)
    std::vector<uint8_t> _chainFollowed; // scratch of update(deltaTime, times)
};

class PURibbonTrailVisualData {
public:
    PURibbonTrailVisualData(Node* n, PURibbonTrail* t, size_t i) : node(n), trail(t), index(i) {}
    void setVisible(bool visible);
    Node* node;
    bool addedToTrail = false;
    PURibbonTrail* trail;
    size_t index;
};

class PURibbonTrailRender : public PURender, public PUListener {
public:
    static PURibbonTrailRender* create(const std::string& textureFile = "");
    ~PURibbonTrailRender() override;

    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    void onSystemRescaled(const Vec3& scale) override;
    void prepareResources() override;
    void releaseResources() override;
    void trackParticle(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    PURender* clone() override;
    void onParticleEmitted(PUParticleSystem3D*, PUParticle3D*) override {}
    void onParticleExpired(PUParticleSystem3D* system, PUParticle3D* particle) override;
    void onListenedSystemDestroyed(PUParticleSystem3D* system) override;
    // Each tracked particle of a system's update updates the whole trail once: the updates asked for in
    // between are made together at the end.
    void beginTracking() override { ++_trackingDepth; }
    void endTracking() override;

    void setUseVertexColours(bool use) { _useVertexColours = use; }
    void setMaxChainElements(size_t n) { _maxChainElements = n; }
    void setTrailLength(float length) {
        _trailLength = length;
        _trailLengthSet = true;
    }
    void setTrailWidth(float width) {
        _trailWidth = width;
        _trailWidthSet = true;
    }
    void setRandomInitialColour(bool random) { _randomInitialColour = random; }
    void setInitialColour(const Vec4& colour) { _initialColour = colour; }
    void setColourChange(const Vec4& change) { _colourChange = change; }
    PURibbonTrail* getTrail() const { return _trail; }
    Node* getChildNode() const { return _childNode; }

private:
    explicit PURibbonTrailRender(const std::string& textureFile) : PURender(false), _textureFile(textureFile) {}
    void followPool(const RecyclePool<Particle3D>& pool);
    void updateTracked();

    std::vector<PURibbonTrailVisualData*> _allVisualData; // owned
    std::vector<PURibbonTrailVisualData*> _freeVisualData;
    size_t _quota = 0;
    PURibbonTrail* _trail = nullptr; // owned
    bool _useVertexColours = true;
    size_t _maxChainElements = 10;
    float _trailLength = 400.0f;
    float _trailWidth = 5.0f;
    bool _randomInitialColour = true;
    bool _trailLengthSet = false;
    bool _trailWidthSet = false;
    Vec4 _initialColour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 _colourChange{0.5f, 0.5f, 0.5f, 0.5f};
    Node* _childNode = nullptr;                // counted: it may outlive its parent's child list
    PUParticleSystem3D* _listenedTo = nullptr; // the technique this render listens to
    std::string _textureFile;
    int _trackingDepth = 0;
    size_t _trackedUpdates = 0; // trail updates asked for and not yet made
    float _trackedDelta = 0.0f;
};

// Clears every record's render data: what it points to belongs to a render that lets it go.
void puClearRenderData(PUParticleSystem3D* system);

} // namespace talvik2d
