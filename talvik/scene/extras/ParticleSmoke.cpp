#include "scene/extras/ParticleSmoke.h"

#include "runtime/Director.h"
#include "scene/extras/ParticlePresetSupport.h"

namespace talvik2d {

ParticleSmoke* ParticleSmoke::create() { return createParticlePreset<ParticleSmoke>(DEFAULT_CAPACITY); }

ParticleSmoke* ParticleSmoke::createWithTotalParticles(int numberOfParticles) {
    return createParticlePreset<ParticleSmoke>(numberOfParticles);
}

bool ParticleSmoke::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _gravity = Vec2(0.0f, 0.0f);
    _radialAccel = 0.0f;
    _radialAccelVar = 0.0f;
    _tangentialAccel = 0.0f;
    _tangentialAccelVar = 0.0f;
    _speed = 25.0f;
    _speedVar = 10.0f;
    _angle = 90.0f;
    _angleVar = 5.0f;
    const Size winSize = Director::getInstance()->getWinSize();
    setPosition(winSize.width / 2, 0.0f);
    _posVar = Vec2(20.0f, 0.0f);
    _life = 4.0f;
    _lifeVar = 1.0f;
    _startSize = 60.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    _startColor = RgbaFloatColor(0.8f, 0.8f, 0.8f, 1.0f);
    _startColorVar = RgbaFloatColor(0.02f, 0.02f, 0.02f, 0.0f);
    _endColor = RgbaFloatColor(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = RgbaFloatColor(0.0f, 0.0f, 0.0f, 0.0f);
    setPresetTexture(this);
    setBlendAdditive(false);
    return true;
}

} // namespace talvik2d
