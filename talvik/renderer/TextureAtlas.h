#pragma once

#include <string>
#include <sys/types.h>

#include "runtime/Ref.h"

namespace talvik2d {

class Texture2D;
struct VertexQuad;

// A growable array of quads of one texture, kept in memory and in GL buffers and drawn with one call.
// It never grows by itself: users call resizeCapacity with their own growth rule. The indices are
// 16-bit, so an atlas addresses at most 16384 quads. Indices and amounts given to the operations are
// the caller's to keep within the capacity (and, for moves, within the quads in use).
class TextureAtlas : public Ref {
public:
    // A new atlas over the texture; autoreleased, null when it cannot be made.
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    TextureAtlas();
    ~TextureAtlas() override;

    // False (and no texture kept) for a negative capacity or when memory runs out.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    // For the caller to write into; marks the atlas dirty.
    VertexQuad* getQuads();
    // The quads to read, leaving them unmarked: getQuads marks them to go up again, as its caller may write them.
    const VertexQuad* readQuads() const { return _quads; }
    const unsigned short* getIndices() const { return _indices; }
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    void updateQuad(const VertexQuad* quad, ssize_t index);
    void insertQuad(const VertexQuad* quad, ssize_t index);
    void removeQuadAtIndex(ssize_t index);
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    void removeAllQuads();
    void increaseTotalQuadsWith(ssize_t amount);
    // Moves the block of amount quads at oldIndex so that it starts at newIndex; the others keep their order.
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
    // Moves the quads from index to the last in use so that they start at newIndex.
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);
    // Quads in use beyond the new capacity are dropped. On failure the atlas is left empty, without
    // arrays, and false is returned.
    bool resizeCapacity(ssize_t capacity);

    void drawQuads();
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);
    // Draws `count` quads of another array (a copy of these quads taken earlier) through this atlas's buffers, at
    // most its capacity; its own quads go up again at their next draw. A copy the same as the quads draws them.
    void drawQuadsFrom(const VertexQuad* quads, ssize_t count);

    virtual std::string getDescription() const;

private:
    void setupIndices();
    // The buffers, made at the first draw; false when GL gives none.
    bool makeBuffers();
    void setupVBOandVAO();
    void setupVBO();
    // Uploads both arrays whole into the existing buffers.
    void mapBuffers();
    void freeArrays();

    Texture2D* _texture = nullptr;
    VertexQuad* _quads = nullptr;
    unsigned short* _indices = nullptr;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    bool _dirty = false;
    unsigned int _vao = 0;
    unsigned int _buffersVBO[2] = {0, 0}; // vertices, indices
};

} // namespace talvik2d
