#pragma once

#include "PUForceAffectors.h"

namespace talvik2d {

class PURandomiser : public PUAffector {
public:
    static PURandomiser* create() { return puCreateAffector<PURandomiser>(); }
    void beginFrame(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void endFrame(float) override { updateDue = false; }
    void copyAttributesTo(PUAffector* target) const override;
    void setMaxDeviationX(float v) { maxDeviationX = v; }
    void setMaxDeviationY(float v) { maxDeviationY = v; }
    void setMaxDeviationZ(float v) { maxDeviationZ = v; }
    void setTimeStep(float step) {
        timeStep = step;
        timeSinceLastUpdate = step;
    }
    void setRandomDirection(bool d) { randomDirection = d; }

    float maxDeviationX = 0.0f;
    float maxDeviationY = 0.0f;
    float maxDeviationZ = 0.0f;
    float timeSinceLastUpdate = 0.0f;
    float timeStep = 0.0f;
    bool randomDirection = true;
    bool updateDue = true;
};

class PUPathFollower : public PUAffector {
public:
    static PUPathFollower* create() { return puCreateAffector<PUPathFollower>(); }
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* target) const override;
    void addPoint(const Vec3& point) { path.addPoint(point); }

    PUHermiteSpline path;
};

class PUParticleFollower : public PUAffector {
public:
    static PUParticleFollower* create() { return puCreateAffector<PUParticleFollower>(); }
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void onFirstParticle(PUParticle3D*, float) override { firstParticle = true; }
    void copyAttributesTo(PUAffector* target) const override;
    void setMinDistance(float d) { minDistance = d; }
    void setMaxDistance(float d) { maxDistance = d; }

    float minDistance = 10.0f;
    float maxDistance = 3.40282e38f;
    Vec3 previousPosition;
    bool firstParticle = false;
};

} // namespace talvik2d
