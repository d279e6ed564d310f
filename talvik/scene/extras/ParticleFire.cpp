#include "scene/extras/ParticleFire.h"

#include "runtime/Director.h"
#include "scene/extras/ParticlePresetSupport.h"

namespace talvik2d {

ParticleFire* ParticleFire::create() { return createParticlePreset<ParticleFire>(DEFAULT_CAPACITY); }

ParticleFire* ParticleFire::createWithTotalParticles(int numberOfParticles) {
    return createParticlePreset<ParticleFire>(numberOfParticles);
}

bool ParticleFire::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _gravity = Vec2(0.0f, 0.0f);
    _radialAccel = 0.0f;
    _radialAccelVar = 0.0f;
    _tangentialAccel = 0.0f;
    _tangentialAccelVar = 0.0f;
    _speed = 60.0f;
    _speedVar = 20.0f;
    _angle = 90.0f;
    _angleVar = 10.0f;
    const Size winSize = Director::getInstance()->getWinSize();
    setPosition(winSize.width / 2, 60.0f);
    _posVar = Vec2(40.0f, 20.0f);
    _life = 3.0f;
    _lifeVar = 0.25f;
    _startSize = 54.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    _startColor = RgbaFloatColor(0.76f, 0.25f, 0.12f, 1.0f);
    _startColorVar = RgbaFloatColor(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = RgbaFloatColor(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = RgbaFloatColor(0.0f, 0.0f, 0.0f, 0.0f);
    setPresetTexture(this);
    setBlendAdditive(true);
    return true;
}

} // namespace talvik2d
