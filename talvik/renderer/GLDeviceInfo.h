#pragma once

#include <string>

namespace talvik2d {

// What the current GL context says about itself: its strings and limits, read for the configuration so
// that code outside the renderer never calls GL.
struct GLDeviceInfo {
    // Null GL strings read as empty; hasExtensions tells a missing extension string from an empty one.
    std::string vendor;
    std::string renderer;
    std::string version;
    std::string extensions;
    bool hasExtensions = false;
    int maxTextureSize = 0;
    int maxTextureUnits = 0;
    // 0 where the GL does not know GL_MAX_SAMPLES.
    int maxSamples = 0;

    // Needs a current context; without one every answer is empty or 0.
    static GLDeviceInfo query();
};

} // namespace talvik2d
