#pragma once

#include <deque>
#include <string>
#include <vector>

#include "extensions/particle-universe/PUAffector.h"
#include "extensions/particle-universe/PUEmitter.h"
#include "extensions/particle-universe/PUObserver.h"
#include "extensions/particle-universe/PUParticle3D.h"
#include "extensions/particle-universe/PURender.h"

namespace putest {

using namespace talvik2d;

// Emits the counts it is given, frame by frame; every particle gets the given life and direction.
class ScriptedEmitter : public PUEmitter {
public:
    static ScriptedEmitter* create() {
        auto* e = new ScriptedEmitter();
        e->autorelease();
        return e;
    }
    PUEmitter* clone() override {
        ScriptedEmitter* copy = create();
        copyAttributesTo(copy);
        copy->life = life;
        copy->speed = speed;
        return copy;
    }
    unsigned int requestedParticleCount(float) override {
        if (counts.empty()) return 0;
        const unsigned int n = counts.front();
        counts.pop_front();
        return n;
    }
    void initEmittedParticle(PUParticle3D* particle) override {
        PUEmitter::initParticlePosition(particle);
        particle->sourceEmitter = this;
        particle->direction = speed;
        particle->cold().initialDirection = speed;
        particle->timeToLive = particle->totalTimeToLive = life;
        ++emitted;
    }
    void onSystemStart() override {
        ++starts;
        PUEmitter::onSystemStart();
    }
    void onSystemStop() override { ++stops; }

    std::deque<unsigned int> counts;
    float life = 1.0f;
    Vec3 speed{10.0f, 0.0f, 0.0f};
    int emitted = 0;
    int starts = 0;
    int stops = 0;
};

class RecordingAffector : public PUAffector {
public:
    static constexpr const char* kType = "TestRecording";
    void applyToParticle(PUParticle3D*, float, bool firstActive) override {
        ++applied;
        if (firstActive) ++firstFlags;
    }
    void initEmittedParticle(PUParticle3D*) override { ++initialised; }
    void onSystemStart() override { log += "start;"; }
    void onSystemStop() override { log += "stop;"; }
    void onSystemPause() override { log += "pause;"; }
    void onSystemResume() override { log += "resume;"; }
    void copyAttributesTo(PUAffector* target) const override {
        PUAffector::copyAttributesTo(target);
        static_cast<RecordingAffector*>(target)->tag = tag;
    }
    int applied = 0;
    int firstFlags = 0;
    int initialised = 0;
    std::string log;
    std::string tag;
};

// One line per observed particle: "expired" or "live", with the frame's first-particle flag.
class RecordingObserver : public PUObserver {
public:
    void observeParticle(PUParticle3D* particle, float, bool firstParticle) override {
        seen.push_back(std::string(particle->hasEventFlags(PUParticle3D::EVENT_EXPIRED) ? "expired" : "live") +
                       (firstParticle ? "*" : ""));
    }
    bool isConditionMet(PUParticle3D*, float) override { return false; }
    std::vector<std::string> seen;
};

class RecordingListener : public PUListener {
public:
    void onParticleEmitted(PUParticleSystem3D*, PUParticle3D*) override { ++emitted; }
    void onParticleExpired(PUParticleSystem3D*, PUParticle3D* particle) override {
        ++expired;
        lastExpiredFlags = particle->eventFlags;
    }
    int emitted = 0;
    int expired = 0;
    uint32_t lastExpiredFlags = 0;
};

class CountingRender : public PURender {
public:
    CountingRender() : PURender(false) {}
    void drawParticles(Renderer*, const Mat4&, ParticleSystem3D*) override { ++draws; }
    void onSystemStart() override {
        ++starts;
        PURender::onSystemStart();
    }
    void onSystemStop() override {
        ++stops;
        PURender::onSystemStop();
    }
    void trackParticle(PUParticle3D*, float, bool) override { ++tracked; }
    PURender* clone() override {
        auto* copy = new CountingRender();
        copy->autorelease();
        copyAttributesTo(copy);
        return copy;
    }
    int draws = 0;
    int starts = 0;
    int stops = 0;
    int tracked = 0;
};

} // namespace putest
