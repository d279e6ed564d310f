#include "scene/extras/ParticleRain.h"

#include "runtime/Director.h"
#include "scene/extras/ParticlePresetSupport.h"

namespace talvik2d {

ParticleRain* ParticleRain::create() { return createParticlePreset<ParticleRain>(DEFAULT_CAPACITY); }

ParticleRain* ParticleRain::createWithTotalParticles(int numberOfParticles) {
    return createParticlePreset<ParticleRain>(numberOfParticles);
}

bool ParticleRain::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _gravity = Vec2(10.0f, -10.0f);
    _radialAccel = 0.0f;
    _radialAccelVar = 1.0f;
    _tangentialAccel = 0.0f;
    _tangentialAccelVar = 1.0f;
    _speed = 130.0f;
    _speedVar = 30.0f;
    _angle = -90.0f;
    _angleVar = 5.0f;
    const Size winSize = Director::getInstance()->getWinSize();
    setPosition(winSize.width / 2, winSize.height);
    _posVar = Vec2(winSize.width / 2, 0.0f);
    _life = 4.5f;
    _lifeVar = 0.0f;
    _startSize = 4.0f;
    _startSizeVar = 2.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = 20.0f;
    _startColor = RgbaFloatColor(0.7f, 0.8f, 1.0f, 1.0f);
    _startColorVar = RgbaFloatColor(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = RgbaFloatColor(0.7f, 0.8f, 1.0f, 0.5f);
    _endColorVar = RgbaFloatColor(0.0f, 0.0f, 0.0f, 0.0f);
    setPresetTexture(this);
    setBlendAdditive(false);
    return true;
}

} // namespace talvik2d
