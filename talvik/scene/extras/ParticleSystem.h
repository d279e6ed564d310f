#pragma once

#include <cstdint>
#include <string>

#include "runtime/RgbaFloatColor.h"
#include "runtime/Value.h"
#include "runtime/Vec2.h"
#include "scene/graph/Node.h"
#include "scene/graph/TextureProtocol.h"

namespace talvik2d {

class ParticleBatchNode;
class Texture2D;

// Start and stop of a playable effect.
class PlayableProtocol {
public:
    virtual ~PlayableProtocol() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The particle store: one array per attribute, particle i is element i of each.
struct ParticleData {
    float* x = nullptr;
    float* y = nullptr;
    float* birthX = nullptr;
    float* birthY = nullptr;
    float* red = nullptr;
    float* green = nullptr;
    float* blue = nullptr;
    float* alpha = nullptr;
    float* deltaRed = nullptr;
    float* deltaGreen = nullptr;
    float* deltaBlue = nullptr;
    float* deltaAlpha = nullptr;
    float* size = nullptr;
    float* deltaSize = nullptr;
    float* spin = nullptr;
    float* deltaSpin = nullptr;
    float* lifeLeft = nullptr;
    unsigned int* atlasIndex = nullptr;
    float* velocityX = nullptr;
    float* velocityY = nullptr;
    float* radialAccel = nullptr;
    float* tangentialAccel = nullptr;
    float* angle = nullptr;
    float* angularSpeed = nullptr;
    float* radius = nullptr;
    float* deltaRadius = nullptr;
    int maxCount = 0;

    ParticleData() = default;
    ~ParticleData() { release(); }
    ParticleData(const ParticleData&) = delete;
    ParticleData& operator=(const ParticleData&) = delete;

    // Allocates fresh arrays for count particles; only when every allocation succeeds are the old
    // arrays replaced (their first min(old, count) particles copied over). On failure nothing changes.
    // A count below 0 or past limits::PARTICLES is refused with a log line.
    bool init(int count);
    void release();
    void copyParticle(int p1, int p2);
    int getMaxCount() const { return maxCount; }
};

enum class ParticleEmitterMode : int32_t { GRAVITY = 0, RADIUS = 1 };
enum class ParticlePositionType : int32_t { FREE = 0, RELATIVE = 1, GROUPED = 2 };

// Emits, simulates and retires 2D particles; draws nothing itself (see ParticleSystemQuad).
class ParticleSystem : public Node, public TextureProtocol, public PlayableProtocol {
public:
    using Mode = ParticleEmitterMode;
    using PositionType = ParticlePositionType;
    static constexpr float DURATION_INFINITY = -1.0f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;

    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);

    ~ParticleSystem() override;

    bool init() override { return initWithTotalParticles(150); }
    virtual bool initWithTotalParticles(int numberOfParticles);
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(ValueMap& dictionary);
    bool initWithDictionary(ValueMap& dictionary, const std::string& dirname);

    // Emits count particles at once, bounded by the allocated capacity.
    void addParticles(int count);
    void stopSystem();
    void resetSystem();
    bool isFull() const { return _particleCount == _totalParticles; }
    virtual bool isActive() const { return _isActive; }
    int getParticleCount() const { return _particleCount; }

    void update(float dt) override;
    virtual void updateWithNoTime() { update(0.0f); }
    virtual void updateParticleQuads() {}
    virtual void postStep() {}

    void start() override { resetSystem(); }
    void stop() override { stopSystem(); }

    void onEnter() override;
    void onExit() override;

    void setScaleX(float s) override { Node::setScaleX(s); }
    void setScaleY(float s) override { Node::setScaleY(s); }
    void setScale(float s) override { Node::setScale(s); }
    void setScale(float sx, float sy) override { Node::setScale(sx, sy); }
    void setRotation(float r) override { Node::setRotation(r); }

    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool v) { _isAutoRemoveOnFinish = v; }

    // Gravity mode.
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& g) { _gravity = g; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float v) { _speed = v; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float v) { _speedVar = v; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float v) { _tangentialAccel = v; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float v) { _tangentialAccelVar = v; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float v) { _radialAccel = v; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float v) { _radialAccelVar = v; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool v) { _rotationIsDir = v; }
    // Radius mode.
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float v) { _startRadius = v; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float v) { _startRadiusVar = v; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float v) { _endRadius = v; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float v) { _endRadiusVar = v; }
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float v) { _rotatePerSecond = v; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float v) { _rotatePerSecondVar = v; }

    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool additive);
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    virtual int getTotalParticles() const { return _totalParticles; }
    // Never above the allocated capacity here (ParticleSystemQuad grows the storage).
    virtual void setTotalParticles(int count);

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual void updateBlendFunc();

    void setOpacityModifyRGB(bool v) override { _opacityModifyRGB = v; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    const std::string& getResourceFile() const { return _plistFile; }
    const std::string& getConfigName() const { return _configName; }
    float getDuration() const { return _duration; }
    void setDuration(float v) { _duration = v; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& v) { _sourcePosition = v; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& v) { _posVar = v; }
    float getLife() const { return _life; }
    void setLife(float v) { _life = v; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float v) { _lifeVar = v; }
    float getAngle() const { return _angle; }
    void setAngle(float v) { _angle = v; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float v) { _angleVar = v; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode m) { _emitterMode = m; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float v) { _startSize = v; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float v) { _startSizeVar = v; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float v) { _endSize = v; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float v) { _endSizeVar = v; }
    const RgbaFloatColor& getStartColor() const { return _startColor; }
    void setStartColor(const RgbaFloatColor& c) { _startColor = c; }
    const RgbaFloatColor& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const RgbaFloatColor& c) { _startColorVar = c; }
    const RgbaFloatColor& getEndColor() const { return _endColor; }
    void setEndColor(const RgbaFloatColor& c) { _endColor = c; }
    const RgbaFloatColor& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const RgbaFloatColor& c) { _endColorVar = c; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float v) { _startSpin = v; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float v) { _startSpinVar = v; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float v) { _endSpin = v; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float v) { _endSpinVar = v; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float v) { _emissionRate = v; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType t) { _positionType = t; }
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }
    int getAllocatedCount() const { return _allocatedCount; }
    int getYCoordFlipped() const { return _yCoordFlipped; }
    void setYCoordFlipped(int v) { _yCoordFlipped = v; }
    float getElapsed() const { return _elapsed; }
    const ParticleData& getParticleData() const { return _particleData; }

    // The generator of emission: one rand() per batch seeds it (exposed for tests and tools).
    static float nextSignedRandom(uint32_t& seed);

    ParticleSystem() = default;

protected:
    void emitGravityMode(int start, int end, uint32_t& seed);
    void emitRadiusMode(int start, int end, uint32_t& seed);

    bool _isAutoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0.0f;
    Vec2 _gravity;
    float _speed = 0.0f;
    float _speedVar = 0.0f;
    float _tangentialAccel = 0.0f;
    float _tangentialAccelVar = 0.0f;
    float _radialAccel = 0.0f;
    float _radialAccelVar = 0.0f;
    bool _rotationIsDir = false;
    float _startRadius = 0.0f;
    float _startRadiusVar = 0.0f;
    float _endRadius = 0.0f;
    float _endRadiusVar = 0.0f;
    float _rotatePerSecond = 0.0f;
    float _rotatePerSecondVar = 0.0f;
    ParticleData _particleData;
    std::string _configName;
    float _emitAccumulator = 0.0f;
    ParticleBatchNode* _batchNode = nullptr;
    int _atlasIndex = 0;
    int _allocatedCount = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0.0f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    RgbaFloatColor _startColor{0, 0, 0, 0};
    RgbaFloatColor _startColorVar{0, 0, 0, 0};
    RgbaFloatColor _endColor{0, 0, 0, 0};
    RgbaFloatColor _endColorVar{0, 0, 0, 0};
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    float _emissionRate = 0.0f;
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;

private:
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;
};

} // namespace talvik2d
