// Animation sections of binary and JSON model bundles through the reader, every curve evaluated at
// hostile times (no number, infinities, before, between and after keys that may be unsorted), and the
// animation played on a node tree named after its curves.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "FuzzInput.h"
#include "mesh3d/Animate3D.h"
#include "mesh3d/Animation3D.h"
#include "mesh3d/Bundle3D.h"
#include "runtime/AutoreleasePool.h"
#include "scene/graph/Node.h"

namespace {

template <int N> float evaluateEverywhere(const talvik2d::AnimationCurve<N>* curve) {
    using talvik2d::CurveEvaluation;
    if (!curve) return 0.0f;
    std::vector<float> times = {
        std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 1e30f};
    const int keys = curve->getKeyCount();
    for (int i = 0; i < keys && i < 64; ++i) {
        times.push_back(curve->getKeyTime(i));
        if (i + 1 < keys) times.push_back((curve->getKeyTime(i) + curve->getKeyTime(i + 1)) * 0.5f);
    }
    float sum = 0.0f;
    float out[N];
    for (float t : times) {
        for (int type = 0; type <= 3; ++type) {
            curve->evaluate(t, out, static_cast<CurveEvaluation>(type));
            sum += out[0];
        }
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvik2d;
    if (size < 1) return 0;
    const bool binary = data[0] & 1;
    const std::string& path = fuzzinput::writeScratchFile(data + 1, size - 1, binary ? ".z3b" : ".z3t");
    Bundle3D bundle;
    SkeletalAnimationData record;
    if (bundle.load(path) && bundle.loadAnimationData("", &record)) {
        auto* animation = new Animation3D();
        animation->init(record);
        float sum = 0.0f;
        Node* root = Node::create();
        int named = 0;
        for (const auto& entry : animation->getBoneCurves()) {
            sum += evaluateEverywhere(entry.second->translateCurve);
            sum += evaluateEverywhere(entry.second->rotCurve);
            sum += evaluateEverywhere(entry.second->scaleCurve);
            if (named++ < 8) {
                Node* child = Node::create();
                child->setName(entry.first);
                root->addChild(child);
            }
        }
        Animate3D* action = Animate3D::create(animation);
        if (action) {
            action->setSpeed(data[0] & 2 ? -1.5f : 1.0f);
            action->startWithTarget(root);
            for (float dt : {0.0f, 0.1f, 0.5f, 10.0f}) action->step(dt);
            action->stop();
        }
        animation->release();
        (void)sum;
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return 0;
}
