#include "editor-support/scene-editor/armature/ColliderDetector.h"
#include "editor-support/scene-editor/armature/ScriptLinks.h"

#include <new>

#include "runtime/AffineTransform.h"

namespace talvikstudio {

ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData) {
    if (_contourData) {
        _contourData->retain();
        _calculatedVertexList.assign(_contourData->vertexList.size(), Vec2(0, 0));
    }
}

ColliderBody::~ColliderBody() { talvik2d::safeRelease(_contourData); }

ColliderDetector* ColliderDetector::create() {
    auto* detector = new (std::nothrow) ColliderDetector();
    if (detector && detector->init()) {
        detector->autorelease();
        return detector;
    }
    delete detector;
    return nullptr;
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
    auto* detector = new (std::nothrow) ColliderDetector();
    if (detector && detector->init(bone)) {
        detector->autorelease();
        return detector;
    }
    delete detector;
    return nullptr;
}

ColliderDetector::~ColliderDetector() { scriptlinks::gone(this); }

bool ColliderDetector::init() {
    _colliderBodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone) {
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContour(ContourData* contourData) {
    if (!contourData) return;
    auto* body = new (std::nothrow) ColliderBody(contourData);
    if (!body) return;
    _colliderBodyList.pushBack(body);
    body->release();
}

void ColliderDetector::addContours(const Vector<ContourData*>& contourDataList) {
    for (ContourData* contour : contourDataList) addContour(contour);
}

void ColliderDetector::updateTransform(const talvik2d::Mat4& transform) {
    if (!_active) return;
    for (ColliderBody* body : _colliderBodyList) {
        const std::vector<Vec2>& vertices = body->getContourData()->vertexList;
        std::vector<Vec2>& out = body->getCalculatedVertexList();
        for (size_t i = 0; i < vertices.size() && i < out.size(); ++i)
            out[i] = talvik2d::applyMatrixToPoint(vertices[i], transform);
    }
}

} // namespace talvikstudio
