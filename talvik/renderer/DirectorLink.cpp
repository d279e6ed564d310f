#include "renderer/DirectorLink.h"

#include <utility>

namespace talvik2d {

namespace {
struct Installed {
    bool present = false;
    DirectorLink::Source source;
};

Installed& installed() {
    static Installed value;
    return value;
}
} // namespace

void DirectorLink::install(Source source) {
    installed().source = std::move(source);
    installed().present = true;
}

void DirectorLink::uninstall() { installed() = Installed{}; }

bool DirectorLink::isInstalled() { return installed().present; }

void DirectorLink::resetMatrixStack() {
    if (installed().source.resetMatrixStack) installed().source.resetMatrixStack();
}

Mat4 DirectorLink::getProjectionMatrix() {
    return installed().source.projectionMatrix ? installed().source.projectionMatrix() : Mat4::IDENTITY;
}

Mat4 DirectorLink::getModelViewMatrix() {
    return installed().source.modelViewMatrix ? installed().source.modelViewMatrix() : Mat4::IDENTITY;
}

unsigned int DirectorLink::getTotalFrames() {
    return installed().source.totalFrames ? installed().source.totalFrames() : 0u;
}

float DirectorLink::getAnimationInterval() {
    return installed().source.animationInterval ? installed().source.animationInterval() : 1.0f / 60.0f;
}

void* DirectorLink::addCustomListener(const std::string& eventName, int fixedPriority, std::function<void()> callback) {
    if (!installed().source.addCustomListener) return nullptr;
    return installed().source.addCustomListener(eventName, fixedPriority, std::move(callback));
}

void DirectorLink::removeListener(void* handle) {
    if (handle && installed().source.removeListener) installed().source.removeListener(handle);
}

} // namespace talvik2d
