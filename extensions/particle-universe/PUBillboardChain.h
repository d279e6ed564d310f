#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PUQuadRender.h"
#include "renderer/RenderState.h"
#include "runtime/Mat4.h"
#include "runtime/Quaternion.h"
#include "runtime/Vec4.h"

namespace talvik2d {

class GLProgramState;
class IndexBuffer;
class MeshCommand;
class ParticleSystem3D;
class Renderer;
class Texture2D;
class VertexBuffer;

// Chains of camera-facing strips: each chain a ring buffer of elements, drawn with one command.
class PUBillboardChain {
public:
    enum TexCoordDirection : int32_t { TCD_U = 0, TCD_V = 1 };
    struct Element {
        Vec3 position;
        float width = 0.0f;
        float texCoord = 0.0f;
        Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
        Quaternion orientation;
    };
    static constexpr size_t kEmpty = static_cast<size_t>(-1);
    struct Segment {
        size_t start = 0;
        size_t head = kEmpty;
        size_t tail = kEmpty;
    };
    // Vertices one 16-bit indexed command can address; chains past it are not drawn.
    static constexpr size_t kMaxVertices = 65536;
    // Chains of a length that one command can draw, at most `wanted` (storage past them is never drawn).
    static size_t drawableChainCount(size_t wanted, size_t elementsPerChain) {
        if (elementsPerChain == 0 || 2 * elementsPerChain > kMaxVertices) return 0;
        const size_t fit = kMaxVertices / (2 * elementsPerChain);
        return wanted < fit ? wanted : fit;
    }

    PUBillboardChain(const std::string& name, const std::string& textureFile = "", size_t maxElements = 20,
                     size_t numberOfChains = 1, bool useTextureCoords = true, bool useColours = true,
                     bool dynamic = true);
    virtual ~PUBillboardChain();
    PUBillboardChain(const PUBillboardChain&) = delete;
    PUBillboardChain& operator=(const PUBillboardChain&) = delete;

    virtual void setMaxChainElements(size_t maxElements);
    size_t getMaxChainElements() const { return _maxElementsPerChain; }
    virtual void setNumberOfChains(size_t numChains);
    size_t getNumberOfChains() const { return _chainCount; }
    void setUseTextureCoords(bool use);
    bool getUseTextureCoords() const { return _useTexCoords; }
    void setTextureCoordDirection(TexCoordDirection direction);
    TexCoordDirection getTextureCoordDirection() const { return _texCoordDirection; }
    void setCrossTextureCoordRange(float start, float end);
    void setUseVertexColours(bool use);
    bool getUseVertexColours() const { return _useVertexColour; }
    void setDynamic(bool dynamic);
    bool isDynamic() const { return _dynamic; }

    virtual void addChainElement(size_t chainIndex, const Element& element);
    virtual void removeChainElement(size_t chainIndex);
    virtual void updateChainElement(size_t chainIndex, size_t elementIndex, const Element& element);
    virtual const Element& getChainElement(size_t chainIndex, size_t elementIndex) const;
    virtual size_t getNumChainElements(size_t chainIndex) const;
    virtual void clearChain(size_t chainIndex);
    virtual void clearAllChains();

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system);
    void setDepthTest(bool on);
    void setDepthWrite(bool on);
    // The GL name of the texture to draw with (0: colours only).
    unsigned int textureName();

    const std::vector<ParticleVertex>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    const Segment& getSegment(size_t chain) const { return _chainSegmentList[chain]; }
    size_t getProgramBuilds() const { return _programBuilds; }
    bool isQueued() const { return _queued; }

protected:
    void rebuildChainStorage();
    bool rebuildBuffers();
    void fillVertices(const Mat4& cameraWorld);
    void fillIndices();
    void buildDrawResources(const std::string& textureFile);
    size_t next(size_t slot) const { return slot + 1 == _maxElementsPerChain ? 0 : slot + 1; }
    size_t prev(size_t slot) const { return slot == 0 ? _maxElementsPerChain - 1 : slot - 1; }
    // How many chains fit into one command's vertices.
    size_t drawableChains() const;

    size_t _maxElementsPerChain;
    size_t _chainCount;
    bool _useTexCoords;
    bool _useVertexColour;
    bool _dynamic;
    bool _buffersNeedRecreating = true;
    bool _indexContentDirty = true;
    bool _vertexContentDirty = true;
    TexCoordDirection _texCoordDirection = TCD_U;
    float _otherTexCoordRange[2] = {0.0f, 1.0f};
    std::vector<Element> _chainElementList;
    std::vector<Segment> _chainSegmentList;

    MeshCommand* _meshCommand = nullptr;
    RenderState::StateBlock* _drawState = nullptr;
    Texture2D* _texture = nullptr; // retained
    GLProgramState* _programState = nullptr;
    bool _programForEmptyName = false;
    size_t _programBuilds = 0;
    IndexBuffer* _indexBuffer = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    std::vector<ParticleVertex> _vertices;
    std::vector<uint16_t> _indices;
    std::string _textureFile;
    bool _queued = false;
};

} // namespace talvik2d
