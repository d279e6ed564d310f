#pragma once

#include <algorithm>
#include <vector>

#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "scene/graph/Camera.h"
#include "scene/graph/Scene.h"

namespace talvik2d {

// The camera a touch began under may leave the scene, and go, before the touch moves or ends: one no longer
// among the running scene's cameras (compared, never read) gives way to the camera the touch now comes
// through.
inline const Camera* liveTouchCamera(const Camera* began) {
    Scene* scene = began && directorExists() ? Director::getInstance()->getRunningScene() : nullptr;
    if (scene) {
        const std::vector<Camera*>& cameras = scene->getCameras();
        if (std::find(cameras.begin(), cameras.end(), began) != cameras.end()) return began;
    }
    return Camera::getVisitingCamera();
}

} // namespace talvik2d
