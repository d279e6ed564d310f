#include "PUBillboardChain.h"

#include <algorithm>

#include "PURender.h"
#include "ParticleSystem3D.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/IndexBuffer.h"
#include "renderer/MeshCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexBuffer.h"
#include "runtime/Director.h"
#include "scene/graph/Camera.h"

namespace talvik2d {

namespace {
TextureCache* textureCache() {
    Director* director = Director::getInstance();
    return director ? director->getTextureCache() : nullptr;
}
} // namespace

PUBillboardChain::PUBillboardChain(const std::string&, const std::string& textureFile, size_t maxElements,
                                   size_t numberOfChains, bool useTextureCoords, bool useColours, bool dynamic)
    : _maxElementsPerChain(maxElements), _chainCount(numberOfChains), _useTexCoords(useTextureCoords),
      _useVertexColour(useColours), _dynamic(dynamic) {
    _drawState = puNewRenderState();
    rebuildChainStorage();
    _textureFile = textureFile;
    buildDrawResources(textureFile);
}

PUBillboardChain::~PUBillboardChain() {
    delete _meshCommand;
    safeRelease(_drawState);
    safeRelease(_programState);
    safeRelease(_indexBuffer);
    safeRelease(_vertexBuffer);
    safeRelease(_texture);
}

void PUBillboardChain::setMaxChainElements(size_t maxElements) {
    _maxElementsPerChain = maxElements;
    rebuildChainStorage();
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

void PUBillboardChain::setNumberOfChains(size_t numChains) {
    _chainCount = numChains;
    rebuildChainStorage();
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

void PUBillboardChain::setUseTextureCoords(bool use) {
    _useTexCoords = use;
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

void PUBillboardChain::setTextureCoordDirection(TexCoordDirection direction) {
    _texCoordDirection = direction;
    _vertexContentDirty = true;
}

void PUBillboardChain::setCrossTextureCoordRange(float start, float end) {
    _otherTexCoordRange[0] = start;
    _otherTexCoordRange[1] = end;
    _vertexContentDirty = true;
}

void PUBillboardChain::setUseVertexColours(bool use) {
    _useVertexColour = use;
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

void PUBillboardChain::setDynamic(bool dynamic) {
    _dynamic = dynamic;
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

void PUBillboardChain::rebuildChainStorage() {
    _chainElementList.assign(_chainCount * _maxElementsPerChain, Element());
    _chainSegmentList.assign(_chainCount, Segment());
    for (size_t i = 0; i < _chainCount; ++i) _chainSegmentList[i].start = i * _maxElementsPerChain;
}

void PUBillboardChain::addChainElement(size_t chainIndex, const Element& element) {
    if (chainIndex >= _chainCount || _maxElementsPerChain == 0) return;
    Segment& seg = _chainSegmentList[chainIndex];
    if (seg.head == kEmpty) {
        seg.head = seg.tail = _maxElementsPerChain - 1;
    } else {
        seg.head = prev(seg.head);
        if (seg.head == seg.tail) seg.tail = prev(seg.tail);
    }
    _chainElementList[seg.start + seg.head] = element;
    _vertexContentDirty = _indexContentDirty = true;
}

void PUBillboardChain::removeChainElement(size_t chainIndex) {
    if (chainIndex >= _chainCount) return;
    Segment& seg = _chainSegmentList[chainIndex];
    if (seg.head == kEmpty) return;
    if (seg.head == seg.tail)
        seg.head = seg.tail = kEmpty;
    else
        seg.tail = prev(seg.tail);
    _vertexContentDirty = _indexContentDirty = true;
}

void PUBillboardChain::updateChainElement(size_t chainIndex, size_t elementIndex, const Element& element) {
    if (chainIndex >= _chainCount || _maxElementsPerChain == 0) return;
    const Segment& seg = _chainSegmentList[chainIndex];
    const size_t head = seg.head == kEmpty ? 0 : seg.head;
    _chainElementList[seg.start + (head + elementIndex) % _maxElementsPerChain] = element;
    _vertexContentDirty = true;
}

const PUBillboardChain::Element& PUBillboardChain::getChainElement(size_t chainIndex, size_t elementIndex) const {
    static const Element none;
    if (chainIndex >= _chainCount || _maxElementsPerChain == 0) return none;
    const Segment& seg = _chainSegmentList[chainIndex];
    const size_t head = seg.head == kEmpty ? 0 : seg.head;
    return _chainElementList[seg.start + (head + elementIndex) % _maxElementsPerChain];
}

size_t PUBillboardChain::getNumChainElements(size_t chainIndex) const {
    if (chainIndex >= _chainCount) return 0;
    const Segment& seg = _chainSegmentList[chainIndex];
    // An empty chain counts one, as content expects.
    if (seg.tail >= seg.head) return seg.tail - seg.head + 1;
    return seg.tail - seg.head + _maxElementsPerChain + 1;
}

void PUBillboardChain::clearChain(size_t chainIndex) {
    if (chainIndex >= _chainCount) return;
    Segment& seg = _chainSegmentList[chainIndex];
    seg.head = seg.tail = kEmpty;
    _vertexContentDirty = _indexContentDirty = true;
}

void PUBillboardChain::clearAllChains() {
    for (size_t i = 0; i < _chainCount; ++i) clearChain(i);
}

size_t PUBillboardChain::drawableChains() const {
    if (_maxElementsPerChain == 0) return 0;
    return std::min(_chainCount, kMaxVertices / (2 * _maxElementsPerChain));
}

bool PUBillboardChain::rebuildBuffers() {
    if (!_buffersNeedRecreating) return _vertexBuffer && _indexBuffer;
    safeRelease(_vertexBuffer);
    safeRelease(_indexBuffer);
    _vertices.clear();
    _indices.clear();
    const size_t slots = drawableChains() * _maxElementsPerChain;
    if (slots == 0) return false;
    _vertexBuffer = VertexBuffer::create(sizeof(ParticleVertex), static_cast<int>(2 * slots), pu_gl::kDynamicDraw);
    _indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::Short16, static_cast<int>(6 * slots), pu_gl::kDynamicDraw);
    // Without either buffer the next draw tries again.
    if (!_vertexBuffer || !_indexBuffer) {
        _vertexBuffer = nullptr; // the one made, if any, is autoreleased
        _indexBuffer = nullptr;
        return false;
    }
    _vertexBuffer->retain();
    _indexBuffer->retain();
    ParticleVertex blank;
    blank.color = Vec4(1, 1, 1, 1);
    _vertices.assign(2 * slots, blank);
    _indices.assign(6 * slots, 0);
    _buffersNeedRecreating = false;
    _vertexContentDirty = _indexContentDirty = true;
    return true;
}

void PUBillboardChain::fillVertices(const Mat4& cameraWorld) {
    if (!_vertexContentDirty) return;
    ParticleVertex blank;
    blank.color = Vec4(1, 1, 1, 1);
    std::fill(_vertices.begin(), _vertices.end(), blank);
    const Vec3 eye(cameraWorld.m[12], cameraWorld.m[13], cameraWorld.m[14]);
    const size_t chains = drawableChains();
    for (size_t c = 0; c < chains; ++c) {
        const Segment& seg = _chainSegmentList[c];
        if (seg.head == kEmpty || seg.head == seg.tail) continue;
        const Element* previous = nullptr;
        for (size_t s = seg.head;; s = next(s)) {
            const Element& e = _chainElementList[seg.start + s];
            const Element& n = _chainElementList[seg.start + next(s)];
            Vec3 tangent;
            if (s == seg.head)
                tangent = n.position - e.position;
            else if (s == seg.tail)
                tangent = e.position - previous->position;
            else
                tangent = n.position - previous->position;
            Vec3 perp;
            Vec3::cross(tangent, eye - e.position, &perp);
            perp.normalize();
            perp *= e.width * 0.5f;
            ParticleVertex& a = _vertices[2 * (seg.start + s)];
            ParticleVertex& b = _vertices[2 * (seg.start + s) + 1];
            a.position = e.position - perp;
            b.position = e.position + perp;
            if (_useVertexColour) a.color = b.color = e.colour;
            if (_useTexCoords) {
                if (_texCoordDirection == TCD_U) {
                    a.uv = Vec2(e.texCoord, _otherTexCoordRange[0]);
                    b.uv = Vec2(e.texCoord, _otherTexCoordRange[1]);
                } else {
                    a.uv = Vec2(_otherTexCoordRange[0], e.texCoord);
                    b.uv = Vec2(_otherTexCoordRange[1], e.texCoord);
                }
            }
            previous = &e;
            if (s == seg.tail) break;
        }
    }
    _vertexBuffer->updateVertices(_vertices.data(), static_cast<int>(_vertices.size()), 0);
    _vertexContentDirty = false;
}

void PUBillboardChain::fillIndices() {
    if (!_indexContentDirty) return;
    size_t i = 0;
    const size_t chains = drawableChains();
    for (size_t c = 0; c < chains; ++c) {
        const Segment& seg = _chainSegmentList[c];
        if (seg.head == kEmpty || seg.head == seg.tail) continue;
        for (size_t s = seg.head; s != seg.tail; s = next(s)) {
            const auto b = static_cast<uint16_t>(2 * (seg.start + s));
            const auto n = static_cast<uint16_t>(2 * (seg.start + next(s)));
            const uint16_t six[6] = {
                b, static_cast<uint16_t>(b + 1), n, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(n + 1), n};
            std::copy(six, six + 6, _indices.begin() + static_cast<std::ptrdiff_t>(i));
            i += 6;
        }
    }
    _indexBuffer->updateIndices(_indices.data(), static_cast<int>(_indices.size()), 0);
    _indexContentDirty = false;
}

void PUBillboardChain::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    _queued = false;
    Mat4 camera;
    if (Camera* visiting = Camera::getVisitingCamera()) camera = visiting->getNodeToWorldTransform();
    if (_chainSegmentList.empty() || !rebuildBuffers()) return;
    fillVertices(camera);
    fillIndices();
    if (_vertices.empty() || _indices.empty()) return;
    const unsigned int texture = textureName();
    if (!_programState) return;
    _drawState->setBlendFunc(system->getBlendFunc());
    if (!_meshCommand) _meshCommand = new MeshCommand();
    _meshCommand->init(0.0f, texture, _programState, _drawState, _vertexBuffer->getVBO(), _indexBuffer->getVBO(),
                       pu_gl::kTriangles, pu_gl::kUnsignedShort, static_cast<ssize_t>(_indices.size()), transform,
                       RenderCommand::FLAGS_RENDER_AS_3D);
    _meshCommand->setTransparent(true);
    _meshCommand->setSkipBatching(true);
    _programState->setUniformVec4("u_color", Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    renderer->addCommand(_meshCommand);
    _queued = true;
}

void PUBillboardChain::setDepthTest(bool on) { _drawState->setDepthTest(on); }
void PUBillboardChain::setDepthWrite(bool on) { _drawState->setDepthWrite(on); }

void PUBillboardChain::buildDrawResources(const std::string& textureFile) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache ? cache->getGLProgram(GLProgram::SHADER_3D_PARTICLE_COLOR) : nullptr;
    if (!textureFile.empty()) {
        TextureCache* textures = textureCache();
        if (Texture2D* texture = textures ? textures->addImage(textureFile) : nullptr) {
            texture->retain();
            safeRelease(_texture);
            _texture = texture;
        }
        if (_texture && cache) program = cache->getGLProgram(GLProgram::SHADER_3D_PARTICLE_TEXTURE);
    }
    safeRelease(_programState);
    _programState = puParticleProgramState(program);
    _programForEmptyName = textureFile.empty() || !_texture;
    ++_programBuilds;
    delete _meshCommand;
    _meshCommand = nullptr;
    _drawState->setDepthTest(true);
    _drawState->setDepthWrite(false);
    _drawState->setCullFaceSide(0x0405);
    _drawState->setCullFace(true);
}

unsigned int PUBillboardChain::textureName() {
    TextureCache* textures = textureCache();
    if (!textures || _textureFile.empty() || !textures->getTextureForKey(_textureFile)) {
        // The colour-only program is built once, not every frame.
        if (_texture || !_programForEmptyName || !_programState) {
            safeRelease(_texture);
            buildDrawResources("");
        }
    } else if (!_texture) {
        buildDrawResources(_textureFile);
    }
    return _texture ? _texture->getName() : 0;
}

} // namespace talvik2d
