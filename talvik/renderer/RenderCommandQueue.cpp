#include "renderer/RenderCommandQueue.h"

#include "renderer/GLStateCache.h"

#include <algorithm>
#include <sys/types.h>

#include "renderer/GLDispatch.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderState.h"

namespace talvik2d {

namespace {
bool compareRenderCommand(const RenderCommand* a, const RenderCommand* b) {
    return a->getGlobalOrder() < b->getGlobalOrder();
}

bool compare3DCommand(const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); }
} // namespace

ssize_t RenderCommandQueue::size() const {
    size_t total = 0;
    for (const auto& list : _commands) total += list.size();
    return static_cast<ssize_t>(total);
}

// Stable: commands of one order (or one depth) draw as the visit queued them, the same every frame.
void RenderCommandQueue::sort() {
    std::stable_sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(), compare3DCommand);
    std::stable_sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), compareRenderCommand);
    std::stable_sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), compareRenderCommand);
}

RenderCommand* RenderCommandQueue::operator[](ssize_t index) const {
    for (const auto& list : _commands) {
        if (index < static_cast<ssize_t>(list.size())) return list[index];
        index -= static_cast<ssize_t>(list.size());
    }
    return nullptr;
}

void RenderCommandQueue::clear() {
    for (auto& list : _commands) list.clear();
}

void RenderCommandQueue::realloc(size_t reserveSize) {
    for (auto& list : _commands) {
        list = std::vector<RenderCommand*>();
        list.reserve(reserveSize);
    }
}

void RenderCommandQueue::saveRenderState() {
    // From the state cache: no GL queries in every frame.
    _isDepthEnabled = GL::isEnabled(GL_DEPTH_TEST);
    _isCullEnabled = GL::isEnabled(GL_CULL_FACE);
    _isDepthWrite = GL::isDepthWriteEnabled();
}

void RenderCommandQueue::restoreRenderState() {
    RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault();
    GL::setEnabled(GL_CULL_FACE, _isCullEnabled);
    GL::setEnabled(GL_DEPTH_TEST, _isDepthEnabled);
    GL::setDepthWrite(_isDepthWrite);
    if (mirror) {
        mirror->setCullFace(_isCullEnabled);
        mirror->setDepthTest(_isDepthEnabled);
        mirror->setDepthWrite(_isDepthWrite);
    }
}

} // namespace talvik2d
