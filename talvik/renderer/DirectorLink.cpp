#include "renderer/DirectorLink.h"

#include <new>
#include <utility>

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/KeptListener.h"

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

// Every handle is one of these, so removal goes where the listener was added whatever was installed
// since. A director listener holds its dispatcher, which the director may have replaced meanwhile.
struct ListenerHandle {
    void* sourceHandle = nullptr; // from an installed source
    KeptListener<EventListenerCustom> listener;
};
} // namespace

void DirectorLink::install(Source source) {
    installed().source = std::move(source);
    installed().present = true;
}

void DirectorLink::uninstall() { installed() = Installed{}; }

bool DirectorLink::isInstalled() { return installed().present; }

void DirectorLink::resetMatrixStack() {
    if (installed().present) {
        if (installed().source.resetMatrixStack) installed().source.resetMatrixStack();
        return;
    }
    if (Director* director = Director::getInstance()) director->resetMatrixStack();
}

Mat4 DirectorLink::getProjectionMatrix() {
    if (installed().present) {
        return installed().source.projectionMatrix ? installed().source.projectionMatrix() : Mat4::IDENTITY;
    }
    Director* director = Director::getInstance();
    return director ? director->getMatrix(MatrixStackType::PROJECTION) : Mat4::IDENTITY;
}

Mat4 DirectorLink::getModelViewMatrix() {
    if (installed().present) {
        return installed().source.modelViewMatrix ? installed().source.modelViewMatrix() : Mat4::IDENTITY;
    }
    Director* director = Director::getInstance();
    return director ? director->getMatrix(MatrixStackType::MODELVIEW) : Mat4::IDENTITY;
}

unsigned int DirectorLink::getTotalFrames() {
    if (installed().present) return installed().source.totalFrames ? installed().source.totalFrames() : 0u;
    Director* director = Director::getInstance();
    return director ? director->getTotalFrames() : 0u;
}

float DirectorLink::getAnimationInterval() {
    if (installed().present) {
        return installed().source.animationInterval ? installed().source.animationInterval() : 1.0f / 60.0f;
    }
    Director* director = Director::getInstance();
    return director ? director->getAnimationInterval() : 1.0f / 60.0f;
}

void* DirectorLink::addCustomListener(const std::string& eventName, int fixedPriority, std::function<void()> callback) {
    ListenerHandle* handle = new (std::nothrow) ListenerHandle();
    if (!handle) return nullptr;
    if (installed().present) {
        if (installed().source.addCustomListener) {
            handle->sourceHandle = installed().source.addCustomListener(eventName, fixedPriority, std::move(callback));
        }
        if (!handle->sourceHandle) {
            delete handle;
            return nullptr;
        }
        return handle;
    }
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    EventListenerCustom* listener =
        dispatcher ? EventListenerCustom::create(eventName, [callback](EventCustom*) { callback(); }) : nullptr;
    if (!listener) {
        delete handle;
        return nullptr;
    }
    handle->listener.keep(dispatcher, listener);
    dispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
    return handle;
}

void DirectorLink::removeListener(void* handle) {
    ListenerHandle* entry = static_cast<ListenerHandle*>(handle);
    if (!entry) return;
    if (entry->sourceHandle) {
        if (installed().present && installed().source.removeListener) {
            installed().source.removeListener(entry->sourceHandle);
        }
    }
    delete entry;
}

} // namespace talvik2d
