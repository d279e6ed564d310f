#include "PURibbonTrailRender.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "PUEmitter.h"
#include "PUParticleSystem3D.h"
#include "scene/graph/Node.h"

namespace talvik2d {

void puClearRenderData(PUParticleSystem3D* system) {
    auto clear = [](const RecyclePool<Particle3D>& pool) {
        for (Particle3D* record : pool.active()) static_cast<PUParticle3D*>(record)->cold().renderData = nullptr;
        for (Particle3D* record : pool.freeList()) static_cast<PUParticle3D*>(record)->cold().renderData = nullptr;
    };
    clear(system->getParticlePool());
    for (const auto& entry : system->getEmittedEmitterPools()) clear(entry.second);
    for (const auto& entry : system->getEmittedSystemPools()) clear(entry.second);
}

PURibbonTrail::PURibbonTrail(const std::string& name, const std::string& textureFile, size_t maxElements,
                             size_t numberOfChains, bool useTextureCoords, bool useColours)
    : PUBillboardChain(name, textureFile, maxElements, 0, useTextureCoords, useColours, true) {
    _elemLength = maxElements ? _trailLength / static_cast<float>(maxElements) : 0.0f;
    _squaredElemLength = _elemLength * _elemLength;
    setNumberOfChains(numberOfChains);
    setTextureCoordDirection(TCD_V);
}

void PURibbonTrail::setMaxChainElements(size_t maxElements) {
    PUBillboardChain::setMaxChainElements(maxElements);
    _elemLength = maxElements ? _trailLength / static_cast<float>(maxElements) : 0.0f;
    _squaredElemLength = _elemLength * _elemLength;
    resetAllTrails();
}

void PURibbonTrail::setNumberOfChains(size_t numChains) {
    const size_t old = _chainCount;
    PUBillboardChain::setNumberOfChains(numChains);
    _initialColour.resize(numChains, Vec4(1, 1, 1, 1));
    _deltaColour.resize(numChains, Vec4(0, 0, 0, 0));
    _initialWidth.resize(numChains, 10.0f);
    _deltaWidth.resize(numChains, 0.0f);
    if (numChains < old) {
        _freeChains.erase(
            std::remove_if(_freeChains.begin(), _freeChains.end(), [numChains](size_t c) { return c >= numChains; }),
            _freeChains.end());
    } else {
        for (size_t c = old; c < numChains; ++c) _freeChains.insert(_freeChains.begin(), c);
    }
    resetAllTrails();
}

void PURibbonTrail::clearChain(size_t chainIndex) {
    PUBillboardChain::clearChain(chainIndex);
    for (size_t i = 0; i < _nodeList.size(); ++i)
        if (_nodeToChainSegment[i] == chainIndex) resetTrail(chainIndex, _nodeList[i]);
}

void PURibbonTrail::addNode(Node* node) {
    // Every chain in use: the node is not followed.
    if (_freeChains.empty() || _nodeToSegMap.count(node)) return;
    const size_t chain = _freeChains.back();
    _freeChains.pop_back();
    _nodeToChainSegment.push_back(chain);
    _nodeToSegMap[node] = chain;
    resetTrail(chain, node);
    _nodeList.push_back(node);
}

void PURibbonTrail::removeNode(Node* node) {
    auto found = std::find(_nodeList.begin(), _nodeList.end(), node);
    if (found == _nodeList.end()) return;
    const auto index = static_cast<size_t>(found - _nodeList.begin());
    const size_t chain = _nodeToChainSegment[index];
    PUBillboardChain::clearChain(chain);
    _freeChains.push_back(chain);
    _nodeList.erase(found);
    _nodeToChainSegment.erase(_nodeToChainSegment.begin() + static_cast<std::ptrdiff_t>(index));
    _nodeToSegMap.erase(node);
}

size_t PURibbonTrail::getChainIndexForNode(Node* node) const {
    auto found = _nodeToSegMap.find(node);
    return found == _nodeToSegMap.end() ? kEmpty : found->second;
}

void PURibbonTrail::setTrailLength(float length) {
    _trailLength = length;
    _elemLength = _maxElementsPerChain ? length / static_cast<float>(_maxElementsPerChain) : 0.0f;
    _squaredElemLength = _elemLength * _elemLength;
}

void PURibbonTrail::setInitialColour(size_t chain, const Vec4& colour) {
    if (chain < _initialColour.size()) _initialColour[chain] = colour;
}
void PURibbonTrail::setColourChange(size_t chain, const Vec4& change) {
    if (chain < _deltaColour.size()) _deltaColour[chain] = change;
    updateNeedTimeUpdate();
}
void PURibbonTrail::setInitialWidth(size_t chain, float width) {
    if (chain < _initialWidth.size()) _initialWidth[chain] = width;
}
void PURibbonTrail::setWidthChange(size_t chain, float change) {
    if (chain < _deltaWidth.size()) _deltaWidth[chain] = change;
    updateNeedTimeUpdate();
}

void PURibbonTrail::updateNeedTimeUpdate() {
    _needTimeUpdate = false;
    for (size_t i = 0; i < _chainCount; ++i)
        if (_deltaWidth[i] != 0.0f || _deltaColour[i] != Vec4(0, 0, 0, 0)) _needTimeUpdate = true;
}

Vec3 PURibbonTrail::nodePosition(Node* node) const {
    Vec3 p = node->getPosition3D();
    if (parentNode) parentNode->getWorldToNodeTransform().transformPoint(&p);
    return p;
}

void PURibbonTrail::resetTrail(size_t chain, Node* node) {
    if (chain >= _chainCount) return;
    PUBillboardChain::clearChain(chain);
    Element e;
    e.position = nodePosition(node);
    e.width = _initialWidth[chain];
    e.texCoord = 0.0f;
    e.colour = _initialColour[chain];
    e.orientation = node->getRotationQuat();
    addChainElement(chain, e);
    addChainElement(chain, e);
}

void PURibbonTrail::resetAllTrails() {
    for (size_t k = 0; k < _nodeList.size(); ++k) resetTrail(_nodeToChainSegment[k], _nodeList[k]);
}

namespace {

bool sameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

// One fade step of an element; false when the step left it as it was (as every later one will).
bool fadeElement(PUBillboardChain::Element& e, float widthStep, const Vec4& colourStep) {
    const float width = std::max(e.width - widthStep, 0.0f);
    Vec4 colour = e.colour - colourStep;
    colour.clamp(Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1));
    const bool changed =
        std::memcmp(&width, &e.width, sizeof width) != 0 || std::memcmp(&colour, &e.colour, sizeof colour) != 0;
    e.width = width;
    e.colour = colour;
    return changed;
}

} // namespace

bool PURibbonTrail::fadeClockTicks(float deltaTime) {
    const bool fades = _fadeAccumulator > 0.5f;
    if (fades) _fadeAccumulator = 0.0f;
    _fadeAccumulator += deltaTime;
    return fades;
}

void PURibbonTrail::update(float deltaTime) {
    if (_needTimeUpdate && fadeClockTicks(deltaTime)) fadeStep(deltaTime);
    for (const auto& entry : _nodeToSegMap) updateTrail(entry.second, entry.first);
}

void PURibbonTrail::update(float deltaTime, size_t times) {
    if (times == 0) return;
    // Which of the calls fade, by the one clock the calls would have stepped in turn.
    _fadingCalls.clear();
    if (_needTimeUpdate)
        for (size_t call = 0; call < times; ++call)
            if (fadeClockTicks(deltaTime)) _fadingCalls.push_back(call);
    const size_t fades = _fadingCalls.size();
    // The chains are independent of each other: each takes its calls on its own. A fade changes no place and
    // a trail update no fade of an element it did not add, so once a call's update leaves the chain as it was,
    // every later one does too and only the fades of the later calls are left.
    _chainFollowed.assign(_chainCount, 0);
    for (size_t k = 0; k < _nodeList.size(); ++k) {
        const size_t chain = _nodeToChainSegment[k];
        if (chain >= _chainCount) continue;
        _chainFollowed[chain] = 1;
        size_t fade = 0;
        for (size_t call = 0; call < times; ++call) {
            const bool fadesNow = fade < fades && _fadingCalls[fade] == call;
            if (fadesNow) {
                fadeChain(chain, deltaTime, 1);
                ++fade;
            }
            if (!advanceTrail(chain, _nodeList[k])) break;
        }
        fadeChain(chain, deltaTime, fades - fade);
    }
    for (size_t chain = 0; chain < _chainCount; ++chain)
        if (!_chainFollowed[chain]) fadeChain(chain, deltaTime, fades);
    if (fades) _vertexContentDirty = true;
}

void PURibbonTrail::fadeStep(float deltaTime) {
    for (size_t c = 0; c < _chainCount; ++c) fadeChain(c, deltaTime, 1);
    _vertexContentDirty = true;
}

void PURibbonTrail::fadeChain(size_t chain, float deltaTime, size_t times) {
    const Segment& seg = _chainSegmentList[chain];
    if (times == 0 || seg.head == kEmpty || seg.head == seg.tail) return;
    const float widthStep = _deltaWidth[chain] * deltaTime;
    const Vec4 colourStep = _deltaColour[chain] * deltaTime;
    for (size_t s = next(seg.head);; s = next(s)) {
        Element& e = _chainElementList[seg.start + s];
        for (size_t step = 0; step < times && fadeElement(e, widthStep, colourStep); ++step) {
        }
        if (s == seg.tail) break;
    }
}

void PURibbonTrail::updateTrail(size_t chain, Node* node) { advanceTrail(chain, node); }

bool PURibbonTrail::advanceTrail(size_t chain, Node* node) {
    if (chain >= _chainCount || _maxElementsPerChain < 2) return false;
    Segment& seg = _chainSegmentList[chain];
    if (seg.head == kEmpty) {
        _vertexContentDirty = true;
        return false;
    }
    const size_t headSlot = seg.head, tailSlot = seg.tail;
    const Vec3 headPosition = _chainElementList[seg.start + headSlot].position;
    const Vec3 tailPosition = _chainElementList[seg.start + tailSlot].position;
    bool added = false;
    const Vec3 p = nodePosition(node);
    // Bounded: a node that jumped very far (or to no number) adds at most one full chain of elements.
    for (size_t guard = 0; guard <= _maxElementsPerChain; ++guard) {
        Element& head = _chainElementList[seg.start + seg.head];
        const Element& afterHead = _chainElementList[seg.start + next(seg.head)];
        Vec3 d = p - afterHead.position;
        const float squared = d.lengthSquared();
        bool done = true;
        if (squared >= _squaredElemLength && _squaredElemLength > 0.0f) {
            head.position = afterHead.position + d * (_elemLength / std::sqrt(squared));
            Element e;
            e.position = p;
            e.width = _initialWidth[chain];
            e.colour = _initialColour[chain];
            e.orientation = node->getRotationQuat();
            addChainElement(chain, e);
            added = true;
            d = p - _chainElementList[seg.start + next(seg.head)].position;
            done = d.lengthSquared() <= _squaredElemLength;
        } else {
            head.position = p;
        }
        if (next(seg.tail) == seg.head) {
            Element& tail = _chainElementList[seg.start + seg.tail];
            const Element& beforeTail = _chainElementList[seg.start + prev(seg.tail)];
            const Vec3 e = tail.position - beforeTail.position;
            const float length = e.length();
            if (length > 1e-6f) tail.position = beforeTail.position + e * ((_elemLength - d.length()) / length);
        }
        if (done) break;
    }
    _vertexContentDirty = true;
    return added || seg.head != headSlot || seg.tail != tailSlot ||
           !sameBits(_chainElementList[seg.start + seg.head].position, headPosition) ||
           !sameBits(_chainElementList[seg.start + seg.tail].position, tailPosition);
}

void PURibbonTrailVisualData::setVisible(bool visible) {
    if (visible && !addedToTrail) {
        trail->addNode(node);
        addedToTrail = true;
    } else if (!visible && addedToTrail) {
        trail->removeNode(node);
        addedToTrail = false;
    }
}

PURibbonTrailRender* PURibbonTrailRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PURibbonTrailRender(textureFile);
    if (render) render->autorelease();
    return render;
}

PURibbonTrailRender::~PURibbonTrailRender() {
    releaseResources();
    if (_listenedTo) _listenedTo->removeListener(this);
}

void PURibbonTrailRender::onListenedSystemDestroyed(PUParticleSystem3D* system) {
    if (system == _listenedTo) _listenedTo = nullptr;
}

void PURibbonTrailRender::prepareResources() {
    auto* system = static_cast<PUParticleSystem3D*>(particleSystem);
    if (!system) return;
    system->addListener(this);
    _listenedTo = system;
    _quota = PUBillboardChain::drawableChainCount(system->getParticleQuota(), _maxChainElements);
    if (!_childNode) {
        if (Node* parent = system->getParent()) {
            _childNode = Node::create();
            _childNode->retain();
            parent->addChild(_childNode);
        }
    }
    if (!_childNode || _trail) return;
    _trackedUpdates = 0;
    _trail = new PURibbonTrail("", _textureFile, 20, 1, true, true);
    _trail->setNumberOfChains(_quota);
    _trail->setMaxChainElements(_maxChainElements);
    _trail->setTrailLength(_rendererScale.y * (_trailLengthSet ? _trailLength : system->getDefaultHeight()));
    _trail->setUseVertexColours(_useVertexColours);
    for (size_t i = 0; i < _quota; ++i) {
        Node* node = Node::create();
        _childNode->addChild(node);
        auto* data = new PURibbonTrailVisualData(node, _trail, i);
        _allVisualData.push_back(data);
        _freeVisualData.push_back(data);
        Vec4 colour = _initialColour;
        if (_randomInitialColour) {
            colour.x = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
            colour.y = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
            colour.z = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
            colour.w = 1.0f;
        }
        _trail->setInitialColour(i, colour);
        _trail->setColourChange(i, _colourChange);
        _trail->setInitialWidth(i, _rendererScale.x * (_trailWidthSet ? _trailWidth : system->getDefaultWidth()));
    }
    // The particle program draws world positions as they are (no model matrix): the followed nodes'
    // positions, the particles' own, stay in world space rather than the child node's.
    _trail->parentNode = nullptr;
    _trail->setDepthTest(_depthTest);
    _trail->setDepthWrite(_depthWrite);
}

void PURibbonTrailRender::releaseResources() {
    _trackedUpdates = 0; // for the trail deleted here
    if (_listenedTo) {
        _listenedTo->removeListener(this);
        // The records' render data points into what is deleted here: a second start must not find it.
        puClearRenderData(_listenedTo);
        _listenedTo = nullptr;
    }
    if (_trail) {
        _trail->parentNode = nullptr;
        delete _trail;
        _trail = nullptr;
    }
    for (PURibbonTrailVisualData* data : _allVisualData) delete data;
    _allVisualData.clear();
    _freeVisualData.clear();
    if (_childNode) {
        _childNode->removeAllChildren();
        _childNode->removeFromParentAndCleanup(true);
        _childNode->release();
        _childNode = nullptr;
    }
}

void PURibbonTrailRender::trackParticle(PUParticle3D*, float deltaTime, bool) {
    if (!_trail) return;
    if (_trackingDepth == 0) {
        _trail->update(deltaTime);
        return;
    }
    if (_trackedUpdates && std::memcmp(&deltaTime, &_trackedDelta, sizeof deltaTime) != 0) updateTracked();
    _trackedDelta = deltaTime;
    ++_trackedUpdates;
}

void PURibbonTrailRender::endTracking() {
    if (_trackingDepth > 0 && --_trackingDepth == 0) updateTracked();
}

// Between the calls nothing moves a followed node (the draw does) or adds one; a particle that expires
// meanwhile clears its chain, which no later update of the pass would have touched.
void PURibbonTrailRender::updateTracked() {
    if (_trail && _trackedUpdates) _trail->update(_trackedDelta, _trackedUpdates);
    _trackedUpdates = 0;
}

void PURibbonTrailRender::onSystemRescaled(const Vec3& scale) {
    PURender::onSystemRescaled(scale);
    if (!_trail) return;
    _trail->setTrailLength(scale.y * _trailLength);
    for (size_t i = 0; i < _trail->getNumberOfChains(); ++i) _trail->setInitialWidth(i, scale.x * _trailWidth);
}

void PURibbonTrailRender::followPool(const RecyclePool<Particle3D>& pool) {
    for (Particle3D* record : pool.active()) {
        auto* particle = static_cast<PUParticle3D*>(record);
        auto* data = static_cast<PURibbonTrailVisualData*>(particle->cold().renderData);
        if (!data) {
            if (_freeVisualData.empty()) continue;
            data = _freeVisualData.back();
            _freeVisualData.pop_back();
            particle->cold().renderData = data;
        }
        data->node->setPosition3D(particle->position);
        if (particle->kind == PUParticle3D::VISUAL && particle->ownSize)
            _trail->setInitialWidth(data->index, particle->width);
        data->setVisible(true);
    }
}

void PURibbonTrailRender::drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    if (!_isVisible || !_trail) return;
    auto* pu = static_cast<PUParticleSystem3D*>(system);
    const bool any = pu->getParticlePool().activeCount() > 0;
    if (any) followPool(pu->getParticlePool());
    for (const auto& entry : pu->getEmittedEmitterPools()) followPool(entry.second);
    for (const auto& entry : pu->getEmittedSystemPools()) followPool(entry.second);
    if (!any && pu->getEmittedEmitterPools().empty() && pu->getEmittedSystemPools().empty()) return;
    _trail->render(renderer, transform, system);
}

void PURibbonTrailRender::onParticleExpired(PUParticleSystem3D*, PUParticle3D* particle) {
    if (particle->cold().renderData)
        static_cast<PURibbonTrailVisualData*>(particle->cold().renderData)->setVisible(false);
}

PURender* PURibbonTrailRender::clone() {
    PURibbonTrailRender* copy = create(_textureFile);
    if (!copy) return nullptr;
    copyAttributesTo(copy);
    copy->_useVertexColours = _useVertexColours;
    copy->_maxChainElements = _maxChainElements;
    copy->_trailLength = _trailLength;
    copy->_trailWidth = _trailWidth;
    copy->_randomInitialColour = _randomInitialColour;
    copy->_initialColour = _initialColour;
    copy->_colourChange = _colourChange;
    copy->_trailLengthSet = true;
    copy->_trailWidthSet = true;
    return copy;
}

} // namespace talvik2d
