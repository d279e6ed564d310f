#include "scene/extras/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "device/LoadReport.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Base64.h"
#include "runtime/CompressionUtils.h"
#include "runtime/Director.h"
#include "runtime/Limits.h"
#include "runtime/Log.h"
#include "runtime/ScriptEngineProtocol.h"
#include "runtime/ScriptEngineRegistry.h"
#include "scene/extras/ParticleBatchNode.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {

namespace {

constexpr float kParticleDegToRad = 0.017453292f;
constexpr float kParticleRadToDeg = 57.29578f;
constexpr int kMaxParticlesFromFile = 1 << 20;

// The 25 float arrays and the one unsigned array of the store, in declaration order.
template <class Fn> void forEachParticleArray(ParticleData& d, Fn fn) {
    float** floats[] = {&d.x,
                        &d.y,
                        &d.birthX,
                        &d.birthY,
                        &d.red,
                        &d.green,
                        &d.blue,
                        &d.alpha,
                        &d.deltaRed,
                        &d.deltaGreen,
                        &d.deltaBlue,
                        &d.deltaAlpha,
                        &d.size,
                        &d.deltaSize,
                        &d.spin,
                        &d.deltaSpin,
                        &d.lifeLeft,
                        &d.velocityX,
                        &d.velocityY,
                        &d.radialAccel,
                        &d.tangentialAccel,
                        &d.angle,
                        &d.angularSpeed,
                        &d.radius,
                        &d.deltaRadius};
    for (float** f : floats) fn(reinterpret_cast<void**>(f));
    fn(reinterpret_cast<void**>(&d.atlasIndex));
}

float particleClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

// ---- ParticleData ----

bool ParticleData::init(int count) {
    if (!withinLimit("ParticleData", "particles", count, limits::PARTICLES)) return false;
    constexpr int kArrays = 26;
    void* fresh[kArrays] = {};
    bool ok = true;
    if (count > 0) {
        for (void*& p : fresh) {
            p = std::malloc(static_cast<size_t>(count) * 4);
            if (!p) ok = false;
        }
    }
    if (!ok) {
        for (void* p : fresh) std::free(p);
        return false;
    }
    const int keep = std::min(maxCount, count);
    int k = 0;
    forEachParticleArray(*this, [&](void** slot) {
        if (keep > 0 && *slot) std::memcpy(fresh[k], *slot, static_cast<size_t>(keep) * 4);
        std::free(*slot);
        *slot = fresh[k++];
    });
    maxCount = count;
    return true;
}

void ParticleData::release() {
    forEachParticleArray(*this, [](void** slot) {
        std::free(*slot);
        *slot = nullptr;
    });
    maxCount = 0;
}

void ParticleData::copyParticle(int p1, int p2) {
    // Indices come from scripts too: outside the store (or after release) nothing is copied.
    if (p1 < 0 || p2 < 0 || p1 >= maxCount || p2 >= maxCount) return;
    forEachParticleArray(*this, [&](void** slot) {
        uint32_t* a = static_cast<uint32_t*>(*slot);
        a[p1] = a[p2];
    });
}

// ---- creation ----

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* ps = new ParticleSystem();
    if (ps->initWithFile(plistFile)) return static_cast<ParticleSystem*>(ps->autorelease());
    delete ps;
    return nullptr;
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles) {
    auto* ps = new ParticleSystem();
    if (ps->initWithTotalParticles(numberOfParticles)) return static_cast<ParticleSystem*>(ps->autorelease());
    delete ps;
    return nullptr;
}

ParticleSystem::~ParticleSystem() {
    _particleData.release();
    if (_texture) _texture->release();
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    // The factories destroy the object on failure, so it is not released here.
    if (!withinLimit("ParticleSystem", "particles", numberOfParticles, limits::PARTICLES)) return false;
    _particleData.release();
    if (!_particleData.init(numberOfParticles)) {
        log("ParticleSystem: not enough memory for %d particles", numberOfParticles);
        return false;
    }
    _totalParticles = numberOfParticles;
    _allocatedCount = numberOfParticles;
    _particleCount = 0;
    if (_batchNode)
        for (int i = 0; i < _totalParticles; ++i) _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    return true;
}

// ---- emission ----

float ParticleSystem::nextSignedRandom(uint32_t& seed) {
    seed = seed * 134775813u + 1u;
    const uint32_t bits = 0x40000000u | ((seed & 0x7FFFu) << 8);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 3.0f;
}

void ParticleSystem::addParticles(int count) {
    // Bounded by the arrays, whatever totalParticles says.
    count = std::min(count, _allocatedCount - _particleCount);
    if (count < 0) {
        _particleCount = std::max(0, _particleCount + count);
        return;
    }
    if (count == 0) return;
    uint32_t seed = static_cast<uint32_t>(std::rand());
    auto rnd = [&seed] { return nextSignedRandom(seed); };
    const int start = _particleCount;
    _particleCount += count;
    const int end = _particleCount;
    ParticleData& d = _particleData;

    for (int i = start; i < end; ++i) d.lifeLeft[i] = std::max(_life + _lifeVar * rnd(), 0.0f);
    for (int i = start; i < end; ++i) d.x[i] = _sourcePosition.x + _posVar.x * rnd();
    for (int i = start; i < end; ++i) d.y[i] = _sourcePosition.y + _posVar.y * rnd();

    auto colorStep = [&](float* dst, float base, float var) {
        for (int i = start; i < end; ++i) dst[i] = particleClamp01(base + var * rnd());
    };
    colorStep(d.red, _startColor.r, _startColorVar.r);
    colorStep(d.green, _startColor.g, _startColorVar.g);
    colorStep(d.blue, _startColor.b, _startColorVar.b);
    colorStep(d.alpha, _startColor.a, _startColorVar.a);
    colorStep(d.deltaRed, _endColor.r, _endColorVar.r);
    colorStep(d.deltaGreen, _endColor.g, _endColorVar.g);
    colorStep(d.deltaBlue, _endColor.b, _endColorVar.b);
    colorStep(d.deltaAlpha, _endColor.a, _endColorVar.a);
    for (int i = start; i < end; ++i) d.deltaRed[i] = (d.deltaRed[i] - d.red[i]) / d.lifeLeft[i];
    for (int i = start; i < end; ++i) d.deltaGreen[i] = (d.deltaGreen[i] - d.green[i]) / d.lifeLeft[i];
    for (int i = start; i < end; ++i) d.deltaBlue[i] = (d.deltaBlue[i] - d.blue[i]) / d.lifeLeft[i];
    for (int i = start; i < end; ++i) d.deltaAlpha[i] = (d.deltaAlpha[i] - d.alpha[i]) / d.lifeLeft[i];

    for (int i = start; i < end; ++i) d.size[i] = std::max(_startSize + _startSizeVar * rnd(), 0.0f);
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        for (int i = start; i < end; ++i) d.deltaSize[i] = 0.0f;
    } else {
        for (int i = start; i < end; ++i) {
            const float endSize = std::max(_endSize + _endSizeVar * rnd(), 0.0f);
            d.deltaSize[i] = (endSize - d.size[i]) / d.lifeLeft[i];
        }
    }
    for (int i = start; i < end; ++i) d.spin[i] = _startSpin + _startSpinVar * rnd();
    for (int i = start; i < end; ++i) d.deltaSpin[i] = ((_endSpin + _endSpinVar * rnd()) - d.spin[i]) / d.lifeLeft[i];

    Vec2 birth;
    if (_positionType == PositionType::FREE)
        birth = convertToWorldSpace(Vec2(0.0f, 0.0f));
    else if (_positionType == PositionType::RELATIVE)
        birth = _position;
    for (int i = start; i < end; ++i) d.birthX[i] = birth.x;
    for (int i = start; i < end; ++i) d.birthY[i] = birth.y;

    if (_emitterMode == Mode::RADIUS)
        emitRadiusMode(start, end, seed);
    else
        emitGravityMode(start, end, seed);
}

void ParticleSystem::emitRadiusMode(int start, int end, uint32_t& seed) {
    ParticleData& d = _particleData;
    for (int i = start; i < end; ++i) d.radius[i] = _startRadius + _startRadiusVar * nextSignedRandom(seed);
    for (int i = start; i < end; ++i) d.angle[i] = (_angle + _angleVar * nextSignedRandom(seed)) * kParticleDegToRad;
    for (int i = start; i < end; ++i)
        d.angularSpeed[i] = (_rotatePerSecond + _rotatePerSecondVar * nextSignedRandom(seed)) * kParticleDegToRad;
    if (_endRadius == START_RADIUS_EQUAL_TO_END_RADIUS) {
        for (int i = start; i < end; ++i) d.deltaRadius[i] = 0.0f;
    } else {
        for (int i = start; i < end; ++i) {
            const float endRadius = _endRadius + _endRadiusVar * nextSignedRandom(seed);
            d.deltaRadius[i] = (endRadius - d.radius[i]) / d.lifeLeft[i];
        }
    }
}

void ParticleSystem::emitGravityMode(int start, int end, uint32_t& seed) {
    ParticleData& d = _particleData;
    for (int i = start; i < end; ++i) d.radialAccel[i] = _radialAccel + _radialAccelVar * nextSignedRandom(seed);
    for (int i = start; i < end; ++i)
        d.tangentialAccel[i] = _tangentialAccel + _tangentialAccelVar * nextSignedRandom(seed);
    for (int i = start; i < end; ++i) {
        const float a = (_angle + _angleVar * nextSignedRandom(seed)) * kParticleDegToRad;
        const float s = _speed + _speedVar * nextSignedRandom(seed);
        d.velocityX[i] = std::cos(a) * s;
        d.velocityY[i] = std::sin(a) * s;
        if (_rotationIsDir) d.spin[i] = -std::atan2(d.velocityY[i], d.velocityX[i]) * kParticleRadToDeg;
    }
}

// ---- control ----

void ParticleSystem::stopSystem() {
    _isActive = false;
    _elapsed = _duration;
    _emitAccumulator = 0.0f;
}

void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0.0f;
    for (int i = 0; i < _particleCount; ++i) _particleData.lifeLeft[i] = 0.0f;
}

void ParticleSystem::onEnter() {
    if (_scriptType == static_cast<int>(ScriptKind::JAVASCRIPT) &&
        ScriptEngineRegistry::sendNodeEventToJSExtended(this, kNodeOnEnter))
        return;
    Node::onEnter();
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    if (_scriptType == static_cast<int>(ScriptKind::JAVASCRIPT) &&
        ScriptEngineRegistry::sendNodeEventToJSExtended(this, kNodeOnExit))
        return;
    unscheduleUpdate();
    Node::onExit();
}

// ---- update ----

void ParticleSystem::update(float dt) {
    if (_isActive && _emissionRate != 0.0f) {
        const float rate = 1.0f / _emissionRate;
        if (_particleCount < _totalParticles) {
            _emitAccumulator += dt;
            if (_emitAccumulator < 0.0f) _emitAccumulator = 0.0f;
        }
        float credit = _emitAccumulator / rate;
        // 0 / 0 (an infinite rate before any time passed) and a negative rate credit nothing.
        if (!(credit >= 0.0f)) credit = 0.0f;
        const float room = static_cast<float>(_totalParticles - _particleCount);
        const float n = std::min(credit, room);
        const int emit = saturatedInt(n);
        addParticles(emit);
        _emitAccumulator -= rate * static_cast<float>(emit);
        _elapsed = std::max(_elapsed + dt, 0.0f);
        if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
    }

    ParticleData& d = _particleData;
    for (int i = 0; i < _particleCount; ++i) d.lifeLeft[i] -= dt;

    for (int i = 0; i < _particleCount; ++i) {
        if (d.lifeLeft[i] > 0.0f) continue;
        // Trimming stops at i: going below it would move a live particle out of the live range.
        int j = _particleCount - 1;
        while (j > i && d.lifeLeft[j] <= 0.0f) {
            --_particleCount;
            --j;
        }
        d.copyParticle(i, _particleCount - 1);
        if (_batchNode) {
            const unsigned int k = d.atlasIndex[i];
            _batchNode->disableParticle(_atlasIndex + static_cast<int>(k));
            d.atlasIndex[_particleCount - 1] = k;
        }
        --_particleCount;
        if (_particleCount == 0 && _isAutoRemoveOnFinish) {
            unscheduleUpdate();
            // Kept alive to the end of the frame: the parent may hold the last reference.
            if (_parent) {
                retain();
                autorelease();
                _parent->removeChild(this, true);
            }
            return;
        }
    }

    if (_emitterMode == Mode::GRAVITY) {
        for (int i = 0; i < _particleCount; ++i) {
            float rx = 0.0f, ry = 0.0f;
            const float px = d.x[i], py = d.y[i];
            if (px != 0.0f || py != 0.0f) {
                const float len = std::sqrt(px * px + py * py);
                if (len >= 2e-37f) {
                    rx = px / len;
                    ry = py / len;
                }
            }
            const float tx = -ry * d.tangentialAccel[i];
            const float ty = rx * d.tangentialAccel[i];
            d.velocityX[i] += (_gravity.x + rx * d.radialAccel[i] + tx) * dt;
            d.velocityY[i] += (_gravity.y + ry * d.radialAccel[i] + ty) * dt;
        }
        for (int i = 0; i < _particleCount; ++i) {
            d.x[i] += d.velocityX[i] * dt * static_cast<float>(_yCoordFlipped);
            d.y[i] += d.velocityY[i] * dt * static_cast<float>(_yCoordFlipped);
        }
    } else {
        for (int i = 0; i < _particleCount; ++i) d.angle[i] += d.angularSpeed[i] * dt;
        for (int i = 0; i < _particleCount; ++i) d.radius[i] += d.deltaRadius[i] * dt;
        for (int i = 0; i < _particleCount; ++i) d.x[i] = -std::cos(d.angle[i]) * d.radius[i];
        for (int i = 0; i < _particleCount; ++i)
            d.y[i] = -std::sin(d.angle[i]) * d.radius[i] * static_cast<float>(_yCoordFlipped);
    }

    for (int i = 0; i < _particleCount; ++i) d.red[i] += d.deltaRed[i] * dt;
    for (int i = 0; i < _particleCount; ++i) d.green[i] += d.deltaGreen[i] * dt;
    for (int i = 0; i < _particleCount; ++i) d.blue[i] += d.deltaBlue[i] * dt;
    for (int i = 0; i < _particleCount; ++i) d.alpha[i] += d.deltaAlpha[i] * dt;
    for (int i = 0; i < _particleCount; ++i) d.size[i] = std::max(d.size[i] + d.deltaSize[i] * dt, 0.0f);
    for (int i = 0; i < _particleCount; ++i) d.spin[i] += d.deltaSpin[i] * dt;

    updateParticleQuads();
    if (_visible && !_batchNode) postStep();
}

// ---- properties ----

void ParticleSystem::setTotalParticles(int count) {
    if (count > _allocatedCount) {
        log("ParticleSystem: %d particles exceed the %d allocated; clamped", count, _allocatedCount);
        count = _allocatedCount;
    }
    _totalParticles = std::max(count, 0);
}

void ParticleSystem::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc.src == blendFunc.src && _blendFunc.dst == blendFunc.dst) return;
    _blendFunc = blendFunc;
    updateBlendFunc();
}

void ParticleSystem::updateBlendFunc() {
    if (!_texture) return;
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (_texture->hasPremultipliedAlpha())
            _opacityModifyRGB = true;
        else
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

bool ParticleSystem::isBlendAdditive() const { return _blendFunc == BlendFunc::ADDITIVE; }

void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    _batchNode = batchNode;
    if (batchNode)
        for (int i = 0; i < _totalParticles; ++i) _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
}

// ---- property list ----

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    LoadReport report("ParticleSystem");
    _plistFile = report.find(plistFile);
    if (_plistFile.empty()) return false;
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(_plistFile);
    const size_t slash = plistFile.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dict, dirname);
}

bool ParticleSystem::initWithDictionary(ValueMap& dictionary) { return initWithDictionary(dictionary, ""); }

bool ParticleSystem::initWithDictionary(ValueMap& dict, const std::string& dirname) {
    const int maxParticles = dict["maxParticles"].asInt();
    // A missing or empty file reads 0: refused, like any non-positive capacity; so is a capacity no
    // effect needs, which would only claim memory.
    if (maxParticles <= 0 || maxParticles > kMaxParticlesFromFile) {
        log("ParticleSystem: maxParticles %d refused", maxParticles);
        return false;
    }
    if (!initWithTotalParticles(maxParticles)) return false;

    _configName = dict["configName"].asString();
    const bool newer = !_configName.empty();
    _angle = dict["angle"].asFloat();
    _angleVar = dict["angleVariance"].asFloat();
    _duration = dict["duration"].asFloat();
    if (newer) {
        const float src = dict["blendFuncSource"].asFloat();
        _blendFunc.src = src > 0.0f && src < 4294967296.0f ? saturated<unsigned>(src) : 0u;
    } else {
        _blendFunc.src = static_cast<unsigned int>(dict["blendFuncSource"].asInt());
    }
    _blendFunc.dst = static_cast<unsigned int>(dict["blendFuncDestination"].asInt());

    auto readColor = [&dict](const char* prefix) {
        const std::string p(prefix);
        return RgbaFloatColor(dict[p + "Red"].asFloat(), dict[p + "Green"].asFloat(), dict[p + "Blue"].asFloat(),
                              dict[p + "Alpha"].asFloat());
    };
    _startColor = readColor("startColor");
    _startColorVar = readColor("startColorVariance");
    _endColor = readColor("finishColor");
    _endColorVar = readColor("finishColorVariance");
    _startSize = dict["startParticleSize"].asFloat();
    _startSizeVar = dict["startParticleSizeVariance"].asFloat();
    _endSize = dict["finishParticleSize"].asFloat();
    _endSizeVar = dict["finishParticleSizeVariance"].asFloat();
    const float px = dict["sourcePositionx"].asFloat();
    const float py = dict["sourcePositiony"].asFloat();
    setPosition(px, py);
    _posVar.x = dict["sourcePositionVariancex"].asFloat();
    _posVar.y = dict["sourcePositionVariancey"].asFloat();
    _startSpin = dict["rotationStart"].asFloat();
    _startSpinVar = dict["rotationStartVariance"].asFloat();
    _endSpin = dict["rotationEnd"].asFloat();
    _endSpinVar = dict["rotationEndVariance"].asFloat();

    const int emitterType = dict["emitterType"].asInt();
    if (emitterType == 0) {
        _emitterMode = Mode::GRAVITY;
        _gravity.x = dict["gravityx"].asFloat();
        _gravity.y = dict["gravityy"].asFloat();
        _speed = dict["speed"].asFloat();
        _speedVar = dict["speedVariance"].asFloat();
        _radialAccel = dict["radialAcceleration"].asFloat();
        _radialAccelVar = dict["radialAccelVariance"].asFloat();
        _tangentialAccel = dict["tangentialAcceleration"].asFloat();
        _tangentialAccelVar = dict["tangentialAccelVariance"].asFloat();
        _rotationIsDir = dict["rotationIsDir"].asBool();
    } else if (emitterType == 1) {
        _emitterMode = Mode::RADIUS;
        auto versioned = [&](const char* key) {
            return newer ? static_cast<float>(dict[key].asInt()) : dict[key].asFloat();
        };
        _startRadius = versioned("maxRadius");
        _startRadiusVar = dict["maxRadiusVariance"].asFloat();
        _endRadius = versioned("minRadius");
        auto var = dict.find("minRadiusVariance");
        _endRadiusVar = var != dict.end() ? var->second.asFloat() : 0.0f;
        _rotatePerSecond = versioned("rotatePerSecond");
        _rotatePerSecondVar = dict["rotatePerSecondVariance"].asFloat();
    } else {
        log("ParticleSystem: invalid emitterType %d", emitterType);
        return false;
    }

    _life = dict["particleLifespan"].asFloat();
    _lifeVar = dict["particleLifespanVariance"].asFloat();
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    if (_batchNode) return true;

    _opacityModifyRGB = false;
    std::string textureName = dict["textureFileName"].asString();
    const size_t slash = textureName.rfind('/');
    if (slash != std::string::npos) {
        const std::string textureDir = textureName.substr(0, slash + 1);
        if (!dirname.empty() && dirname != textureDir) textureName = dirname + textureName.substr(slash + 1);
    } else if (!dirname.empty() && !textureName.empty()) {
        textureName = dirname + textureName;
    }

    TextureCache* cache = Director::getInstance()->getTextureCache();
    bool textured = false;
    auto data = dict.find("textureImageData");
    const bool embedded = data != dict.end() && !data->second.asString().empty();
    if (!textureName.empty() && cache) {
        FileUtils* fu = FileUtils::getInstance();
        const bool notify = fu->isPopupNotify();
        fu->setPopupNotify(false);
        Texture2D* tex = nullptr;
        {
            LoadReport embeddedImage(embedded ? nullptr : "ParticleSystem"); // the file is optional then
            tex = cache->addImage(textureName);
        }
        fu->setPopupNotify(notify);
        if (tex) {
            setTexture(tex);
            textured = true;
        }
    }
    if (!textured) {
        if (data != dict.end()) {
            const std::string encoded = data->second.asString();
            if (!encoded.empty()) {
                unsigned char* decoded = nullptr;
                const int decodedLen = base64Decode(reinterpret_cast<const unsigned char*>(encoded.data()),
                                                    static_cast<unsigned int>(encoded.size()), &decoded);
                if (!decoded || decodedLen <= 0) {
                    std::free(decoded);
                    return false;
                }
                unsigned char* inflated = nullptr;
                const ssize_t inflatedLen = CompressionUtils::inflateMemory(decoded, decodedLen, &inflated);
                std::free(decoded);
                if (!inflated || inflatedLen <= 0) {
                    std::free(inflated);
                    return false;
                }
                auto* image = new Image();
                const bool decodedImage = image->initWithImageData(inflated, inflatedLen);
                std::free(inflated);
                if (!decodedImage) {
                    image->release();
                    return false;
                }
                if (cache) setTexture(cache->addImage(image, _plistFile + textureName));
                image->release();
            }
        }
    }

    auto flipped = dict.find("yCoordFlipped");
    _yCoordFlipped = flipped != dict.end() ? flipped->second.asInt() : 1;
    return true;
}

} // namespace talvik2d
