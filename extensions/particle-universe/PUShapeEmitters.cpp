#include "PUShapeEmitters.h"

#include <cmath>

#include "PUParticle3D.h"
#include "PUParticleSystem3D.h"
#include "PUScriptKeywords.h"
#include "runtime/RandomSource.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

float signedFraction() { return 2.0f * puRandomFraction() - 1.0f; }

float lengthOf(const Vec3& v) { return v.length(); }

Vec3 mul(const Vec3& a, const Vec3& b) { return Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }
Vec3 add(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vec3 times(const Vec3& a, float f) { return Vec3(a.x * f, a.y * f, a.z * f); }

// Deviates the shape direction d by the sampled angle about the emitter's up vector.
Vec3 shapeDirection(PUEmitter* emitter, const Vec3& d, bool* deviated) {
    const float a = emitter->sampleAngle();
    *deviated = a != 0.0f;
    return a != 0.0f ? puDeviateDirection(d, a, emitter->upVector) : d;
}

bool realProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, float* out) {
    return PUScriptTranslator::checkPropertyValues(compiler, property, 0, VK_REAL) &&
           PUScriptTranslator::readFloat(property->values.front(), out);
}

bool isEither(const std::string& name, int a, int b) { return puIs(name, a) || puIs(name, b); }
} // namespace

PUPointEmitter* PUPointEmitter::create() { return puCreateAutoreleased<PUPointEmitter>(); }
PUEmitter* PUPointEmitter::clone() {
    PUEmitter* copy = create();
    copyAttributesTo(copy);
    return copy;
}

ZQPUBoxEmitter* ZQPUBoxEmitter::create() { return puCreateAutoreleased<ZQPUBoxEmitter>(); }
PUEmitter* ZQPUBoxEmitter::clone() {
    PUEmitter* copy = create();
    copyAttributesTo(copy);
    return copy;
}
void ZQPUBoxEmitter::copyAttributesTo(PUEmitter* target) const {
    PUEmitter::copyAttributesTo(target);
    auto* box = static_cast<ZQPUBoxEmitter*>(target);
    box->_boxHeight = _boxHeight;
    box->_boxWidth = _boxWidth;
    box->_boxDepth = _boxDepth;
    box->_halfWidth = _halfWidth;
    box->_halfHeight = _halfHeight;
    box->_halfDepth = _halfDepth;
}
void ZQPUBoxEmitter::setBoxWidth(float v) {
    _boxWidth = v;
    _halfWidth = 0.5f * v;
}
void ZQPUBoxEmitter::setBoxHeight(float v) {
    _boxHeight = v;
    _halfHeight = 0.5f * v;
}
void ZQPUBoxEmitter::setBoxDepth(float v) {
    _boxDepth = v;
    _halfDepth = 0.5f * v;
}
void ZQPUBoxEmitter::initParticlePosition(PUParticle3D* particle) {
    const Vec3& k = emitterScale;
    const float x = signedFraction() * _halfWidth * k.x;
    const float y = signedFraction() * _halfHeight * k.y;
    const float z = signedFraction() * _halfDepth * k.z;
    placeAt(particle, Vec3(x, y, z));
}

PUCircleEmitter* PUCircleEmitter::create() { return puCreateAutoreleased<PUCircleEmitter>(); }
PUEmitter* PUCircleEmitter::clone() {
    PUEmitter* copy = create();
    copyAttributesTo(copy);
    return copy;
}
void PUCircleEmitter::copyAttributesTo(PUEmitter* target) const {
    PUEmitter::copyAttributesTo(target);
    auto* circle = static_cast<PUCircleEmitter*>(target);
    circle->_radius = _radius;
    circle->_circleAngle = _circleAngle;
    circle->_circleAngleAtStart = _circleAngleAtStart;
    circle->_step = _step;
    circle->_emitRandom = _emitRandom;
    circle->_normal = _normal;
    circle->_circleOrientation = _circleOrientation;
}
void PUCircleEmitter::setNormal(const Vec3& normal) {
    _circleOrientation = puRotationBetween(Vec3(0.0f, 1.0f, 0.0f), normal);
    _normal = normal;
}
void PUCircleEmitter::onSystemStart() {
    // The base start reset as well: a timed circle emitter would otherwise never restart.
    PUEmitter::onSystemStart();
    _circleAngle = _circleAngleAtStart;
}
void PUCircleEmitter::initParticlePosition(PUParticle3D* particle) {
    float angle;
    if (_emitRandom) {
        std::mt19937& engine = RandomSource::getEngine();
        const double x1 = engine();
        const double x2 = engine();
        angle = static_cast<float>((x1 + x2 * 4294967296.0) * 5.421010862427522e-20 * 2.0 * M_PI);
    } else {
        _circleAngle += _step;
        if (static_cast<double>(_circleAngle) > 2.0 * M_PI)
            _circleAngle = static_cast<float>(_circleAngle - 2.0 * M_PI);
        angle = _circleAngle;
    }
    _circleX = std::cos(angle);
    _circleZ = std::sin(angle);
    const Vec3& k = emitterScale;
    const Vec3 local(_circleX * _radius * k.x, 0.0f, _circleZ * _radius * k.z);
    PUParticleSystem3D* system = getSystem();
    Quaternion q = system ? system->getDerivedOrientation() : Quaternion();
    q.multiply(_circleOrientation);
    particle->position = add(getDerivedPosition(), puRotate(q, local));
    particle->cold().initialPosition = particle->position;
}
void PUCircleEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!autoDirection) {
        PUEmitter::initParticleDirection(particle);
        return;
    }
    const Vec3 d = puRotate(_circleOrientation, Vec3(_circleX, 0.0f, _circleZ));
    bool deviated = false;
    particle->direction = shapeDirection(this, d, &deviated);
    if (deviated) particle->cold().initialDirection = particle->direction;
}

PULineEmitter* PULineEmitter::create() { return puCreateAutoreleased<PULineEmitter>(); }
PUEmitter* PULineEmitter::clone() {
    PUEmitter* copy = create();
    copyAttributesTo(copy);
    return copy;
}
void PULineEmitter::copyAttributesTo(PUEmitter* target) const {
    PUEmitter::copyAttributesTo(target);
    auto* line = static_cast<PULineEmitter*>(target);
    line->setEnd(_end);
    line->_length = _length;
    line->setMinIncrement(_minIncrement);
    line->setMaxIncrement(_maxIncrement);
    line->setMaxDeviation(_maxDeviation);
}
void PULineEmitter::setEnd(const Vec3& end) {
    _end = end;
    _scaledEnd = mul(end, emitterScale);
    _length = lengthOf(end);
}
void PULineEmitter::setMinIncrement(float v) {
    _minIncrement = v;
    _scaledMinIncrement = lengthOf(emitterScale) * v;
}
void PULineEmitter::setMaxIncrement(float v) {
    _maxIncrement = v;
    _scaledMaxIncrement = lengthOf(emitterScale) * v;
}
void PULineEmitter::setMaxDeviation(float v) {
    _maxDeviation = v;
    _scaledMaxDeviation = lengthOf(emitterScale) * v;
}
void PULineEmitter::onSystemRescaled(const Vec3& scale) {
    PUEmitter::onSystemRescaled(scale);
    const float s = lengthOf(scale);
    _scaledEnd = mul(scale, _end);
    _scaledMaxDeviation = s * _maxDeviation;
    _scaledMinIncrement = s * _minIncrement;
    _scaledMaxIncrement = s * (_maxIncrement - _minIncrement);
    _scaledLength = lengthOf(_scaledEnd);
}
void PULineEmitter::onSystemStart() {
    PUEmitter::onSystemStart();
    _increment = 0.0f;
    _incrementsLeft = true;
    _firstParticle = true;
}
unsigned int PULineEmitter::requestedParticleCount(float deltaTime) {
    const unsigned int n = PUEmitter::requestedParticleCount(deltaTime);
    if (_scaledMaxIncrement > 0.0f && !_incrementsLeft) return 0;
    return n;
}
void PULineEmitter::initParticlePosition(PUParticle3D* particle) {
    if (autoDirection || (_scaledMaxDeviation > 0.0f && !_firstParticle)) {
        const float rx = signedFraction();
        const float ry = signedFraction();
        const float rz = signedFraction();
        Vec3::cross(_end, Vec3(rx, ry, rz), &_perpendicular);
        _perpendicular.normalize();
    }
    float f = 0.0f;
    if (_scaledMaxIncrement > 0.0f) {
        if (!_firstParticle) {
            _increment += _scaledMinIncrement + puRandomFraction() * _scaledMaxIncrement;
            if (_increment >= _scaledLength) _incrementsLeft = false;
            // A line of no length puts every particle at its start.
            f = _scaledLength > 0.0f ? _increment / _scaledLength : 0.0f;
        }
    } else {
        f = puRandomFraction();
    }
    const Vec3 d = getDerivedPosition();
    if (_scaledMaxDeviation > 0.0f && _incrementsLeft) {
        if (_firstParticle) {
            particle->position = d;
            particle->cold().initialPosition = d;
        } else {
            const Vec3 base = add(d, times(_scaledEnd, f));
            particle->position = add(base, times(_perpendicular, _scaledMaxDeviation * puRandomFraction()));
            particle->cold().initialPosition = base;
        }
    } else {
        particle->position = add(d, times(_scaledEnd, f));
        particle->cold().initialPosition = particle->position;
    }
    _firstParticle = false;
}
void PULineEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!autoDirection) {
        PUEmitter::initParticleDirection(particle);
        return;
    }
    bool deviated = false;
    particle->direction = shapeDirection(this, _perpendicular, &deviated);
    particle->cold().initialDirection = particle->direction;
}

PUSphereSurfaceEmitter* PUSphereSurfaceEmitter::create() { return puCreateAutoreleased<PUSphereSurfaceEmitter>(); }
PUEmitter* PUSphereSurfaceEmitter::clone() {
    PUEmitter* copy = create();
    copyAttributesTo(copy);
    return copy;
}
void PUSphereSurfaceEmitter::copyAttributesTo(PUEmitter* target) const {
    PUEmitter::copyAttributesTo(target);
    static_cast<PUSphereSurfaceEmitter*>(target)->_radius = _radius;
}
void PUSphereSurfaceEmitter::initParticlePosition(PUParticle3D* particle) {
    const float x = signedFraction();
    const float y = signedFraction();
    const float z = signedFraction();
    _randomVector = Vec3(x, y, z);
    _randomVector.normalize();
    placeAt(particle, times(mul(_randomVector, emitterScale), _radius));
}
void PUSphereSurfaceEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!autoDirection) {
        PUEmitter::initParticleDirection(particle);
        return;
    }
    bool deviated = false;
    particle->direction = shapeDirection(this, _randomVector, &deviated);
    particle->cold().initialDirection = particle->direction;
}

PUPositionEmitter* PUPositionEmitter::create() { return puCreateAutoreleased<PUPositionEmitter>(); }
PUEmitter* PUPositionEmitter::clone() {
    PUEmitter* copy = create();
    copyAttributesTo(copy);
    return copy;
}
void PUPositionEmitter::copyAttributesTo(PUEmitter* target) const {
    PUEmitter::copyAttributesTo(target);
    auto* other = static_cast<PUPositionEmitter*>(target);
    other->_randomized = _randomized;
    other->_positions = _positions;
}
void PUPositionEmitter::onSystemStart() {
    PUEmitter::onSystemStart();
    _index = 0;
}
unsigned int PUPositionEmitter::requestedParticleCount(float deltaTime) {
    if (_positions.empty()) return 0;
    if (_randomized) return PUEmitter::requestedParticleCount(deltaTime);
    if (_index >= _positions.size()) return 0;
    const auto m = static_cast<uint16_t>(_positions.size() - _index);
    const unsigned int n = PUEmitter::requestedParticleCount(deltaTime);
    return static_cast<uint16_t>(n <= m ? n : m);
}
void PUPositionEmitter::initParticlePosition(PUParticle3D* particle) {
    if (_positions.empty()) return;
    const Vec3 d = getDerivedPosition();
    if (_randomized) {
        // Every position equally likely (truncating u x (size - 1) practically never picked the last).
        auto i = saturated<size_t>(puRandomFraction() * static_cast<float>(_positions.size()));
        if (i >= _positions.size()) i = _positions.size() - 1;
        particle->position = add(d, mul(_positions[i], emitterScale));
    } else if (_index < _positions.size()) {
        particle->position = add(d, mul(_positions[_index], emitterScale));
        ++_index;
    }
    particle->cold().initialPosition = particle->position;
}

bool ZQPUBoxEmitterTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* box = puParentContextAs<ZQPUBoxEmitter>(node);
    float f;
    if (!box) return false;
    if (isEither(property->name, KW_BOX_WIDTH, KW_BOX_EM_WIDTH)) {
        if (!realProperty(compiler, property, &f)) return false;
        box->setBoxWidth(f);
        return true;
    }
    if (isEither(property->name, KW_BOX_HEIGHT, KW_BOX_EM_HEIGHT)) {
        if (!realProperty(compiler, property, &f)) return false;
        box->setBoxHeight(f);
        return true;
    }
    if (isEither(property->name, KW_BOX_DEPTH, KW_BOX_EM_DEPTH)) {
        if (!realProperty(compiler, property, &f)) return false;
        box->setBoxDepth(f);
        return true;
    }
    return false;
}

bool PUCircleEmitterTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* circle = puParentContextAs<PUCircleEmitter>(node);
    float f;
    if (!circle) return false;
    const std::string& name = property->name;
    if (isEither(name, KW_RADIUS, KW_CIRCLE_EM_RADIUS)) {
        if (!realProperty(compiler, property, &f)) return false;
        circle->setRadius(f);
        return true;
    }
    if (isEither(name, KW_STEP, KW_CIRCLE_EM_STEP)) {
        if (!realProperty(compiler, property, &f)) return false;
        circle->setStep(f);
        return true;
    }
    if (isEither(name, KW_ANGLE, KW_CIRCLE_EM_ANGLE)) {
        if (!realProperty(compiler, property, &f)) return false;
        circle->setCircleAngle(f);
        return true;
    }
    if (isEither(name, KW_EMIT_RANDOM, KW_CIRCLE_EM_RANDOM)) {
        bool b;
        if (!checkPropertyValues(compiler, property, 0, VK_BOOL) || !readBool(property->values.front(), &b))
            return false;
        circle->setEmitRandom(b);
        return true;
    }
    if (isEither(name, KW_NORMAL, KW_CIRCLE_EM_NORMAL)) {
        Vec3 v;
        if (property->values.size() < 3 || !readVector3(property->values.begin(), property->values.end(), &v, 3))
            return false;
        circle->setNormal(v);
        return true;
    }
    return false;
}

bool PULineEmitterTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* line = puParentContextAs<PULineEmitter>(node);
    float f;
    if (!line) return false;
    const std::string& name = property->name;
    if (isEither(name, KW_END, KW_LINE_EM_END)) {
        Vec3 v;
        if (!checkPropertyValues(compiler, property, 0, VK_VECTOR3) ||
            !readVector3(property->values.begin(), property->values.end(), &v, 3))
            return false;
        line->setEnd(v);
        return true;
    }
    if (isEither(name, KW_MAX_INCREMENT, KW_LINE_EM_MAX_INCREMENT)) {
        if (!realProperty(compiler, property, &f)) return false;
        line->setMaxIncrement(f);
        return true;
    }
    if (isEither(name, KW_MIN_INCREMENT, KW_LINE_EM_MIN_INCREMENT)) {
        if (!realProperty(compiler, property, &f)) return false;
        line->setMinIncrement(f);
        return true;
    }
    if (isEither(name, KW_MAX_DEVIATION, KW_LINE_EM_MAX_DEVIATION)) {
        if (!realProperty(compiler, property, &f)) return false;
        line->setMaxDeviation(f);
        return true;
    }
    return false;
}

bool PUPositionEmitterTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* emitter = puParentContextAs<PUPositionEmitter>(node);
    if (!emitter) return false;
    if (puIs(property->name, KW_ADD_POSITION)) {
        Vec3 v;
        if (!checkPropertyValues(compiler, property, 0, VK_VECTOR3) ||
            !readVector3(property->values.begin(), property->values.end(), &v, 3))
            return false;
        emitter->addPosition(v);
        return true;
    }
    if (puIs(property->name, KW_RANDOM_POSITION)) {
        bool b;
        if (!checkPropertyValues(compiler, property, 0, VK_BOOL) || !readBool(property->values.front(), &b))
            return false;
        emitter->setRandomized(b);
        return true;
    }
    return false;
}

bool PUSphereSurfaceEmitterTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* sphere = puParentContextAs<PUSphereSurfaceEmitter>(node);
    float f;
    if (!sphere) return false;
    if (isEither(property->name, KW_RADIUS, KW_SPHERE_SURFACE_EM_RADIUS)) {
        if (!realProperty(compiler, property, &f)) return false;
        sphere->setRadius(f);
        return true;
    }
    return false;
}

} // namespace talvik2d
