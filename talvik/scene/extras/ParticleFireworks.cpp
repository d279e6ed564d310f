#include "scene/extras/ParticleFireworks.h"

#include "runtime/Director.h"
#include "scene/extras/ParticlePresetSupport.h"

namespace talvik2d {

ParticleFireworks* ParticleFireworks::create() { return createParticlePreset<ParticleFireworks>(DEFAULT_CAPACITY); }

ParticleFireworks* ParticleFireworks::createWithTotalParticles(int numberOfParticles) {
    return createParticlePreset<ParticleFireworks>(numberOfParticles);
}

bool ParticleFireworks::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _gravity = Vec2(0.0f, -90.0f);
    _radialAccel = 0.0f;
    _radialAccelVar = 0.0f;
    _tangentialAccel = 0.0f;
    _tangentialAccelVar = 0.0f;
    _speed = 180.0f;
    _speedVar = 50.0f;
    _angle = 90.0f;
    _angleVar = 20.0f;
    const Size winSize = Director::getInstance()->getWinSize();
    setPosition(winSize.width / 2, winSize.height / 2);
    _posVar = Vec2(0.0f, 0.0f);
    _life = 3.5f;
    _lifeVar = 1.0f;
    _startSize = 8.0f;
    _startSizeVar = 2.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    _startColor = RgbaFloatColor(0.5f, 0.5f, 0.5f, 1.0f);
    _startColorVar = RgbaFloatColor(0.5f, 0.5f, 0.5f, 0.1f);
    _endColor = RgbaFloatColor(0.1f, 0.1f, 0.1f, 0.2f);
    _endColorVar = RgbaFloatColor(0.1f, 0.1f, 0.1f, 0.2f);
    setPresetTexture(this);
    setBlendAdditive(false);
    return true;
}

} // namespace talvik2d
