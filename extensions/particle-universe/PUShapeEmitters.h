#pragma once

#include <vector>

#include "PUEmitter.h"
#include "PUScriptTranslator.h"

namespace talvik2d {

class PUPointEmitter : public PUEmitter {
public:
    static PUPointEmitter* create();
    PUEmitter* clone() override;
};

class ZQPUBoxEmitter : public PUEmitter {
public:
    static ZQPUBoxEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* target) const override;
    void initParticlePosition(PUParticle3D* particle) override;
    void setBoxWidth(float v);
    void setBoxHeight(float v);
    void setBoxDepth(float v);
    float getBoxWidth() const { return _boxWidth; }
    float getBoxHeight() const { return _boxHeight; }
    float getBoxDepth() const { return _boxDepth; }

private:
    float _boxHeight = 100.0f;
    float _boxWidth = 100.0f;
    float _boxDepth = 100.0f;
    float _halfWidth = 50.0f;
    float _halfHeight = 50.0f;
    float _halfDepth = 50.0f;
};

class PUCircleEmitter : public PUEmitter {
public:
    static PUCircleEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* target) const override;
    void onSystemStart() override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;
    void setRadius(float v) { _radius = v; }
    void setStep(float v) { _step = v; }
    void setCircleAngle(float v) {
        _circleAngle = v;
        _circleAngleAtStart = v;
    }
    void setEmitRandom(bool on) { _emitRandom = on; }
    void setNormal(const Vec3& normal);
    float getRadius() const { return _radius; }
    float getCircleAngle() const { return _circleAngle; }
    const Vec3& getNormal() const { return _normal; }

private:
    float _radius = 100.0f;
    float _circleAngle = 0.0f;
    float _circleAngleAtStart = 0.0f;
    float _step = 0.1f;
    float _circleX = 0.0f;
    float _circleZ = 0.0f;
    bool _emitRandom = true;
    Quaternion _circleOrientation;
    Vec3 _normal;
};

class PULineEmitter : public PUEmitter {
public:
    static PULineEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* target) const override;
    void onSystemStart() override;
    void onSystemRescaled(const Vec3& scale) override;
    unsigned int requestedParticleCount(float deltaTime) override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;
    void setEnd(const Vec3& end);
    void setMinIncrement(float v);
    void setMaxIncrement(float v);
    void setMaxDeviation(float v);

private:
    Vec3 _end;
    Vec3 _perpendicular;
    float _maxDeviation = 0.0f;
    float _minIncrement = 0.0f;
    float _maxIncrement = 0.0f;
    float _increment = 0.0f;
    float _length = 0.0f;
    bool _incrementsLeft = true;
    bool _firstParticle = true;
    Vec3 _scaledEnd;
    float _scaledMaxDeviation = 0.0f;
    float _scaledMinIncrement = 0.0f;
    float _scaledMaxIncrement = 0.0f;
    float _scaledLength = 0.0f;
};

class PUSphereSurfaceEmitter : public PUEmitter {
public:
    static PUSphereSurfaceEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* target) const override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;
    void setRadius(float v) { _radius = v; }
    float getRadius() const { return _radius; }

private:
    float _radius = 10.0f;
    Vec3 _randomVector;
};

class PUPositionEmitter : public PUEmitter {
public:
    static PUPositionEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* target) const override;
    void onSystemStart() override;
    unsigned int requestedParticleCount(float deltaTime) override;
    void initParticlePosition(PUParticle3D* particle) override;
    void addPosition(const Vec3& position) { _positions.push_back(position); }
    void setRandomized(bool on) { _randomized = on; }
    const std::vector<Vec3>& getPositions() const { return _positions; }

private:
    std::vector<Vec3> _positions;
    bool _randomized = true;
    unsigned int _index = 0;
};

// The type translators: each reads its emitter's own keywords.
class ZQPUBoxEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUCircleEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PULineEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUPointEmitterTranslator : public PUScriptTranslator {};
class PUPositionEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUSphereSurfaceEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace talvik2d
