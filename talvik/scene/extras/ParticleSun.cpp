#include "scene/extras/ParticleSun.h"

#include "runtime/Director.h"
#include "scene/extras/ParticlePresetSupport.h"

namespace talvik2d {

ParticleSun* ParticleSun::create() { return createParticlePreset<ParticleSun>(DEFAULT_CAPACITY); }

ParticleSun* ParticleSun::createWithTotalParticles(int numberOfParticles) {
    return createParticlePreset<ParticleSun>(numberOfParticles);
}

bool ParticleSun::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    setBlendAdditive(true);
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _gravity = Vec2(0.0f, 0.0f);
    _radialAccel = 0.0f;
    _radialAccelVar = 0.0f;
    _tangentialAccel = 0.0f;
    _tangentialAccelVar = 0.0f;
    _speed = 20.0f;
    _speedVar = 5.0f;
    _angle = 90.0f;
    _angleVar = 360.0f;
    const Size winSize = Director::getInstance()->getWinSize();
    setPosition(winSize.width / 2, winSize.height / 2);
    _posVar = Vec2(0.0f, 0.0f);
    _life = 1.0f;
    _lifeVar = 0.5f;
    _startSize = 30.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    _startColor = RgbaFloatColor(0.76f, 0.25f, 0.12f, 1.0f);
    _startColorVar = RgbaFloatColor(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = RgbaFloatColor(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = RgbaFloatColor(0.0f, 0.0f, 0.0f, 0.0f);
    setPresetTexture(this);
    return true;
}

} // namespace talvik2d
