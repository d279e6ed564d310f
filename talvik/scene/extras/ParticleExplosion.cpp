#include "scene/extras/ParticleExplosion.h"

#include "runtime/Director.h"
#include "scene/extras/ParticlePresetSupport.h"

namespace talvik2d {

ParticleExplosion* ParticleExplosion::create() { return createParticlePreset<ParticleExplosion>(DEFAULT_CAPACITY); }

ParticleExplosion* ParticleExplosion::createWithTotalParticles(int numberOfParticles) {
    return createParticlePreset<ParticleExplosion>(numberOfParticles);
}

bool ParticleExplosion::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    _duration = 0.1f;
    _emitterMode = Mode::GRAVITY;
    _gravity = Vec2(0.0f, 0.0f);
    _radialAccel = 0.0f;
    _radialAccelVar = 0.0f;
    _tangentialAccel = 0.0f;
    _tangentialAccelVar = 0.0f;
    _speed = 70.0f;
    _speedVar = 40.0f;
    _angle = 90.0f;
    _angleVar = 360.0f;
    const Size winSize = Director::getInstance()->getWinSize();
    setPosition(winSize.width / 2, winSize.height / 2);
    _posVar = Vec2(0.0f, 0.0f);
    _life = 5.0f;
    _lifeVar = 2.0f;
    _startSize = 15.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = static_cast<float>(_totalParticles) / _duration;
    _startColor = RgbaFloatColor(0.7f, 0.1f, 0.2f, 1.0f);
    _startColorVar = RgbaFloatColor(0.5f, 0.5f, 0.5f, 0.0f);
    _endColor = RgbaFloatColor(0.5f, 0.5f, 0.5f, 0.0f);
    _endColorVar = RgbaFloatColor(0.5f, 0.5f, 0.5f, 0.0f);
    setPresetTexture(this);
    setBlendAdditive(false);
    return true;
}

} // namespace talvik2d
