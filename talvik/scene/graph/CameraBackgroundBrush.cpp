#include "scene/graph/CameraBackgroundBrush.h"

#include <new>

#include "renderer/GLProgramState.h"
#include "scene/graph/CameraBackgroundColorBrush.h"
#include "scene/graph/CameraBackgroundSkyBoxBrush.h"

namespace talvik2d {

CameraBackgroundBrush::~CameraBackgroundBrush() { safeRelease(_glProgramState); }

void CameraBackgroundBrush::setGLProgramState(GLProgramState* state) {
    safeRetain(state);
    safeRelease(_glProgramState);
    _glProgramState = state;
}

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush() {
    CameraBackgroundBrush* brush = new (std::nothrow) CameraBackgroundBrush();
    if (brush && brush->init()) {
        brush->autorelease();
        return brush;
    }
    delete brush;
    return nullptr;
}

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth) {
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundColorBrush* CameraBackgroundBrush::createColorBrush(const RgbaFloatColor& color, float depth) {
    return CameraBackgroundColorBrush::create(color, depth);
}

CameraBackgroundSkyBoxBrush*
CameraBackgroundBrush::createSkyboxBrush(const std::string& positiveX, const std::string& negativeX,
                                         const std::string& positiveY, const std::string& negativeY,
                                         const std::string& positiveZ, const std::string& negativeZ) {
    return CameraBackgroundSkyBoxBrush::create(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ);
}

} // namespace talvik2d
