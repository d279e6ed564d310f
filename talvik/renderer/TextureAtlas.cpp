#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "renderer/GLCapabilities.h"
#include "renderer/GLDispatch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/TexturedVertex.h"
#include "renderer/Texture2D.h"
#include "runtime/Limits.h"

namespace talvik2d {

namespace {
bool atlasShareableVAO() { return glCapabilities().supportsShareableVAO; }
} // namespace

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity) {
    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (atlas && atlas->initWithTexture(texture, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas() {
    freeArrays();
    GLDispatch& gl = glDispatch();
    if (_buffersVBO[0] || _buffersVBO[1]) gl.DeleteBuffers(2, _buffersVBO);
    if (_vao && atlasShareableVAO()) {
        gl.DeleteVertexArraysOES(1, &_vao);
        GL::bindVAO(0);
    }
    safeRelease(_texture);
}

void TextureAtlas::freeArrays() {
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!withinLimit("TextureAtlas", "quads", static_cast<double>(capacity), limits::ATLAS_QUADS)) return false;
    _totalQuads = 0;
    _capacity = capacity;
    safeRetain(texture);
    safeRelease(_texture);
    _texture = texture;

    freeArrays();
    _quads = static_cast<VertexQuad*>(std::malloc(static_cast<size_t>(capacity) * sizeof(VertexQuad)));
    _indices = static_cast<unsigned short*>(std::malloc(static_cast<size_t>(capacity) * 6 * sizeof(unsigned short)));
    if (capacity > 0 && (!_quads || !_indices)) {
        freeArrays();
        safeRelease(_texture);
        _capacity = 0;
        return false;
    }
    if (_quads) std::memset(static_cast<void*>(_quads), 0, static_cast<size_t>(capacity) * sizeof(VertexQuad));
    if (_indices) std::memset(_indices, 0, static_cast<size_t>(capacity) * 6 * sizeof(unsigned short));
    setupIndices();
    // The GL buffers are made at the first draw: many atlases (those of labels that only measure, rows laid
    // out and dropped) are never drawn. Buffers made before have the old capacity.
    if (_buffersVBO[0]) mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    safeRetain(texture);
    safeRelease(_texture);
    _texture = texture;
}

VertexQuad* TextureAtlas::getQuads() {
    _dirty = true;
    return _quads;
}

void TextureAtlas::setupIndices() {
    if (_capacity > 0) fillQuadIndices(_indices, static_cast<size_t>(_capacity));
}

void TextureAtlas::setupVBOandVAO() {
    GLDispatch& gl = glDispatch();
    gl.GenVertexArraysOES(1, &_vao);
    GL::bindVAO(_vao);
    gl.GenBuffers(2, _buffersVBO);
    gl.BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(VertexQuad) * _capacity), _quads, GL_DYNAMIC_DRAW);
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    gl.EnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    Renderer::pointTexturedVertexAttribs();
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short) * 6 * _capacity), _indices,
                  GL_STATIC_DRAW);
    GL::bindVAO(0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO() {
    glDispatch().GenBuffers(2, _buffersVBO);
    mapBuffers();
}

void TextureAtlas::mapBuffers() {
    GLDispatch& gl = glDispatch();
    GL::bindVAO(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(VertexQuad) * _capacity), _quads, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short) * 6 * _capacity), _indices,
                  GL_STATIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::updateQuad(const VertexQuad* quad, ssize_t index) {
    // A quad the atlas refused room for (a letter past its limit) has no place to be written.
    if (index < 0 || index >= _capacity) return;
    _totalQuads = std::max(index + 1, _totalQuads);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const VertexQuad* quad, ssize_t index) {
    const ssize_t remaining = _totalQuads - index;
    if (remaining > 0) {
        std::memmove(static_cast<void*>(&_quads[index + 1]), &_quads[index], sizeof(VertexQuad) * remaining);
    }
    ++_totalQuads;
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) { removeQuadsAtIndex(index, 1); }

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount) {
    const ssize_t remaining = _totalQuads - (index + amount);
    if (remaining > 0) {
        std::memmove(static_cast<void*>(&_quads[index]), &_quads[index + amount], sizeof(VertexQuad) * remaining);
    }
    _totalQuads -= amount;
    _dirty = true;
}

void TextureAtlas::removeAllQuads() { _totalQuads = 0; }

void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) { _totalQuads += amount; }

void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex) {
    if (oldIndex == newIndex || amount <= 0) return;
    const size_t blockBytes = sizeof(VertexQuad) * static_cast<size_t>(amount);
    VertexQuad* block = static_cast<VertexQuad*>(std::malloc(blockBytes));
    if (!block) return;
    std::memcpy(static_cast<void*>(block), &_quads[oldIndex], blockBytes);
    if (newIndex > oldIndex) {
        std::memmove(static_cast<void*>(&_quads[oldIndex]), &_quads[oldIndex + amount],
                     sizeof(VertexQuad) * static_cast<size_t>(newIndex - oldIndex));
    } else {
        std::memmove(static_cast<void*>(&_quads[newIndex + amount]), &_quads[newIndex],
                     sizeof(VertexQuad) * static_cast<size_t>(oldIndex - newIndex));
    }
    std::memcpy(static_cast<void*>(&_quads[newIndex]), block, blockBytes);
    std::free(block);
    _dirty = true;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex) {
    const ssize_t count = _totalQuads - index;
    if (count <= 0 || index == newIndex) return;
    std::memmove(static_cast<void*>(&_quads[newIndex]), &_quads[index], sizeof(VertexQuad) * count);
    _dirty = true;
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount) {
    if (amount <= 0) return;
    std::memset(static_cast<void*>(&_quads[index]), 0, sizeof(VertexQuad) * static_cast<size_t>(amount));
    _dirty = true;
}

bool TextureAtlas::resizeCapacity(ssize_t capacity) {
    if (!withinLimit("TextureAtlas", "quads", static_cast<double>(capacity), limits::ATLAS_QUADS)) return false;
    if (capacity == _capacity) return true;
    const ssize_t oldCapacity = _capacity;
    _totalQuads = std::min(_totalQuads, capacity);
    _capacity = capacity;

    if (capacity == 0) {
        freeArrays();
    } else {
        void* quads = std::realloc(_quads, sizeof(VertexQuad) * static_cast<size_t>(capacity));
        if (quads) _quads = static_cast<VertexQuad*>(quads);
        void* indices =
            quads ? std::realloc(_indices, sizeof(unsigned short) * 6 * static_cast<size_t>(capacity)) : nullptr;
        if (indices) _indices = static_cast<unsigned short*>(indices);
        if (!quads || !indices) {
            freeArrays();
            _totalQuads = 0;
            _capacity = 0;
            return false;
        }
        if (capacity > oldCapacity) {
            const size_t added = static_cast<size_t>(capacity - oldCapacity);
            std::memset(static_cast<void*>(_quads + oldCapacity), 0, sizeof(VertexQuad) * added);
            std::memset(_indices + oldCapacity * 6, 0, sizeof(unsigned short) * 6 * added);
        }
    }
    setupIndices();
    if (_buffersVBO[0]) mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() { drawNumberOfQuads(_totalQuads, 0); }

void TextureAtlas::drawQuadsFrom(const VertexQuad* quads, ssize_t count) {
    count = std::min(count, _capacity);
    if (!quads || count <= 0) return;
    // Unchanged since the copy was taken (a batch visited once a frame): the atlas's own quads are drawn, and go up
    // only when they changed.
    if (count == _totalQuads && std::memcmp(quads, _quads, sizeof(VertexQuad) * static_cast<size_t>(count)) == 0) {
        drawNumberOfQuads(count, 0);
        return;
    }
    // Buffers are made from the whole capacity of the quads in place: this atlas's own, never the shorter copy.
    if (!makeBuffers()) return;
    VertexQuad* own = _quads;
    const ssize_t ownTotal = _totalQuads;
    _quads = const_cast<VertexQuad*>(quads);
    _totalQuads = count;
    _dirty = true;
    drawNumberOfQuads(_totalQuads, 0);
    _quads = own;
    _totalQuads = ownTotal;
    _dirty = true;
}

bool TextureAtlas::makeBuffers() {
    if (_buffersVBO[0]) return true;
    // Made with the quads as they stand, so nothing is left to upload.
    if (atlasShareableVAO())
        setupVBOandVAO();
    else
        setupVBO();
    if (!_buffersVBO[0]) return false;
    _dirty = false;
    return true;
}

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start) {
    if (numberOfQuads <= 0 || !makeBuffers()) return;
    GLDispatch& gl = glDispatch();
    GL::bindTexture2D(_texture ? _texture->getName() : 0);
    const void* firstIndex = reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * 6 * sizeof(unsigned short));
    const GLsizei indexCount = static_cast<GLsizei>(numberOfQuads * 6);

    if (atlasShareableVAO()) {
        if (_dirty) {
            gl.BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            const GLsizeiptr used = static_cast<GLsizeiptr>(sizeof(VertexQuad) * _totalQuads);
            // Fresh storage, so the driver need not wait for draws still reading the old one.
            gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(VertexQuad) * _capacity), nullptr,
                          GL_DYNAMIC_DRAW);
            void* mapped = gl.MapBufferOES ? gl.MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
            if (mapped) {
                std::memcpy(mapped, _quads, static_cast<size_t>(used));
                gl.UnmapBufferOES(GL_ARRAY_BUFFER);
            } else if (used > 0) {
                gl.BufferSubData(GL_ARRAY_BUFFER, 0, used, _quads); // no mapping on this GL
            }
            gl.BindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GL::bindVAO(_vao);
        gl.DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        GL::bindVAO(0);
    } else {
        gl.BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(VertexQuad) * _totalQuads), _quads);
            _dirty = false;
        }
        GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                                (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
        Renderer::pointTexturedVertexAttribs();
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        gl.DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    Renderer::countDrawCall(static_cast<uint64_t>(numberOfQuads) * 6);
}

std::string TextureAtlas::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

} // namespace talvik2d
