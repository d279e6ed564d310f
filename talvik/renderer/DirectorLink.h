#pragma once

#include <functional>
#include <string>

#include "runtime/Mat4.h"

namespace talvik2d {

// The director services the GL layer needs: the matrix stacks, the frame clock and custom-event
// listeners. They come from the director singleton unless a source is installed in its place (tests
// that drive the clock and the matrices themselves).
class DirectorLink {
public:
    struct Source {
        std::function<void()> resetMatrixStack;
        std::function<Mat4()> projectionMatrix;
        std::function<Mat4()> modelViewMatrix;
        std::function<unsigned int()> totalFrames;
        std::function<float()> animationInterval;
        // A listener for the named custom event at a fixed priority; the handle goes back to removeListener.
        std::function<void*(const std::string& eventName, int fixedPriority, std::function<void()> callback)>
            addCustomListener;
        std::function<void(void* handle)> removeListener;
    };

    static void install(Source source);
    static void uninstall();
    static bool isInstalled();

    static void resetMatrixStack();
    static Mat4 getProjectionMatrix();
    static Mat4 getModelViewMatrix();
    static unsigned int getTotalFrames();
    static float getAnimationInterval();
    // A handle for removeListener; null when the listener cannot be registered.
    static void* addCustomListener(const std::string& eventName, int fixedPriority, std::function<void()> callback);
    static void removeListener(void* handle);
};

} // namespace talvik2d
