#include "scene/extras/ParticleSnow.h"

#include "runtime/Director.h"
#include "scene/extras/ParticlePresetSupport.h"

namespace talvik2d {

ParticleSnow* ParticleSnow::create() { return createParticlePreset<ParticleSnow>(DEFAULT_CAPACITY); }

ParticleSnow* ParticleSnow::createWithTotalParticles(int numberOfParticles) {
    return createParticlePreset<ParticleSnow>(numberOfParticles);
}

bool ParticleSnow::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    _duration = -1.0f;
    _emitterMode = Mode::GRAVITY;
    _gravity = Vec2(0.0f, -1.0f);
    _radialAccel = 0.0f;
    _radialAccelVar = 1.0f;
    _tangentialAccel = 0.0f;
    _tangentialAccelVar = 1.0f;
    _speed = 5.0f;
    _speedVar = 1.0f;
    _angle = -90.0f;
    _angleVar = 5.0f;
    const Size winSize = Director::getInstance()->getWinSize();
    setPosition(winSize.width / 2, winSize.height + 10);
    _posVar = Vec2(winSize.width / 2, 0.0f);
    _life = 45.0f;
    _lifeVar = 15.0f;
    _startSize = 10.0f;
    _startSizeVar = 5.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = 10.0f;
    _startColor = RgbaFloatColor(1.0f, 1.0f, 1.0f, 1.0f);
    _startColorVar = RgbaFloatColor(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = RgbaFloatColor(1.0f, 1.0f, 1.0f, 0.0f);
    _endColorVar = RgbaFloatColor(0.0f, 0.0f, 0.0f, 0.0f);
    setPresetTexture(this);
    setBlendAdditive(false);
    return true;
}

} // namespace talvik2d
