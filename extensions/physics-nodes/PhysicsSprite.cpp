#include "PhysicsSprite.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "device/LoadReport.h"

#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/KeptListener.h"

namespace talvik2d {
namespace extension {

namespace {

std::vector<PhysicsSprite*>& physicsSprites() {
    static std::vector<PhysicsSprite*> sprites;
    return sprites;
}

template <class Init> PhysicsSprite* physicsSpriteMake(Init init) {
    auto* sprite = new (std::nothrow) PhysicsSprite();
    if (sprite && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// The sprites on stage, and the one after-update listener they share while there are any.
struct OnStage {
    std::vector<PhysicsSprite*> sprites;
    KeptListener<EventListenerCustom> listener;
};

OnStage& onStage() {
    // Never destroyed: at exit the dispatcher's release would come after what it needs is gone.
    static auto* stage = new OnStage();
    return *stage;
}

void stopListening() { onStage().listener.reset(); }

void leaveStage(PhysicsSprite* sprite) {
    auto& sprites = onStage().sprites;
    sprites.erase(std::remove(sprites.begin(), sprites.end(), sprite), sprites.end());
    if (sprites.empty()) stopListening();
}

const float kSpriteDegreesToRadians = -0.017453292f;
const float kSpriteRadiansToDegrees = -57.29578f;

} // namespace

PhysicsSprite::PhysicsSprite() { physicsSprites().push_back(this); }

PhysicsSprite::~PhysicsSprite() {
    auto& sprites = physicsSprites();
    sprites.erase(std::remove(sprites.begin(), sprites.end(), this), sprites.end());
    if (_onStage) leaveStage(this);
}

void PhysicsSprite::forgetBody(cpBody* body) {
    if (!body) return;
    for (PhysicsSprite* sprite : physicsSprites()) {
        if (sprite->_cpBody != body) continue;
        // The node keeps where the body last put it.
        cpVect p = cpBodyGetPosition(body);
        float rotation = sprite->getRotation();
        sprite->setCPBody(nullptr);
        sprite->Sprite::setPosition(static_cast<float>(p.x), static_cast<float>(p.y));
        sprite->Sprite::setRotation(rotation);
    }
}

PhysicsSprite* PhysicsSprite::create(const std::string& filename) {
    LoadReport report("PhysicsSprite"); // the loader the script called, not the sprite underneath
    return physicsSpriteMake([&](PhysicsSprite* s) { return s->initWithFile(filename); });
}

PhysicsSprite* PhysicsSprite::create(const std::string& filename, const Rect& rect) {
    LoadReport report("PhysicsSprite");
    return physicsSpriteMake([&](PhysicsSprite* s) { return s->initWithFile(filename, rect); });
}

PhysicsSprite* PhysicsSprite::createWithSpriteFrame(SpriteFrame* frame) {
    return physicsSpriteMake([&](PhysicsSprite* s) { return s->initWithSpriteFrame(frame); });
}

PhysicsSprite* PhysicsSprite::createWithSpriteFrameName(const std::string& name) {
    return physicsSpriteMake([&](PhysicsSprite* s) { return s->initWithSpriteFrameName(name); });
}

void PhysicsSprite::setPosition(const Vec2& position) { setPosition(position.x, position.y); }

const Vec2& PhysicsSprite::getPosition() const {
    // One vector for every physics sprite, overwritten by each call.
    static Vec2 shared;
    if (!_cpBody) return Sprite::getPosition();
    cpVect p = cpBodyGetPosition(_cpBody);
    shared = Vec2(static_cast<float>(p.x), static_cast<float>(p.y));
    return shared;
}

void PhysicsSprite::setPosition(float x, float y) {
    if (!_cpBody) {
        Sprite::setPosition(x, y);
        return;
    }
    // The library stops the process on a position that is not finite.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    cpBodySetPosition(_cpBody, cpv(x, y));
}

void PhysicsSprite::getPosition(float* x, float* y) const {
    if (!x || !y) return;
    if (!_cpBody) {
        Sprite::getPosition(x, y);
        return;
    }
    cpVect p = cpBodyGetPosition(_cpBody);
    *x = static_cast<float>(p.x);
    *y = static_cast<float>(p.y);
}

void PhysicsSprite::setPositionX(float x) { setPosition(x, getPositionY()); }

float PhysicsSprite::getPositionX() const {
    return _cpBody ? static_cast<float>(cpBodyGetPosition(_cpBody).x) : Sprite::getPositionX();
}

void PhysicsSprite::setPositionY(float y) { setPosition(getPositionX(), y); }

float PhysicsSprite::getPositionY() const {
    return _cpBody ? static_cast<float>(cpBodyGetPosition(_cpBody).y) : Sprite::getPositionY();
}

void PhysicsSprite::setPosition3D(const Vec3& position) { setPosition(position.x, position.y); }

Vec3 PhysicsSprite::getPosition3D() const { return Vec3(getPositionX(), getPositionY(), 0.0f); }

void PhysicsSprite::setRotation(float degrees) {
    if (_ignoreBodyRotation || !_cpBody) {
        Sprite::setRotation(degrees);
        return;
    }
    if (!std::isfinite(degrees)) return;
    cpBodySetAngle(_cpBody, degrees * kSpriteDegreesToRadians);
}

float PhysicsSprite::getRotation() const {
    if (_ignoreBodyRotation || !_cpBody) return Node::getRotation();
    return static_cast<float>(cpBodyGetAngle(_cpBody)) * kSpriteRadiansToDegrees;
}

void PhysicsSprite::onEnter() {
    Node::onEnter();
    if (_onStage || !directorExists()) return;
    Director* director = Director::getInstance();
    OnStage& stage = onStage();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    // Another director's, or let go of by the dispatcher (a script that removed every listener): listen anew.
    if (stage.listener && (stage.listener.dispatcher() != dispatcher || !stage.listener.isRegistered()))
        stopListening();
    if (!stage.listener) {
        stage.listener.keep(dispatcher, dispatcher->addCustomEventListener(Director::EVENT_AFTER_UPDATE,
                                                                           [](EventCustom*) { followBodies(); }));
        if (!stage.listener) return;
    }
    stage.sprites.push_back(this);
    _onStage = true;
}

void PhysicsSprite::onExit() {
    if (_onStage) {
        _onStage = false;
        leaveStage(this);
    }
    Node::onExit();
}

void PhysicsSprite::followBodies() {
    // Rebuilding calls no one back: the list holds still while it is walked.
    for (PhysicsSprite* sprite : onStage().sprites) sprite->followBody();
}

void PhysicsSprite::followBody() {
    if (!_cpBody) return;
    const cpVect p = cpBodyGetPosition(_cpBody);
    const cpVect rot = cpBodyGetRotation(_cpBody);
    // A body at rest leaves a clean transform as it is.
    if (!_transformDirty && p.x == _builtPosition.x && p.y == _builtPosition.y && rot.x == _builtRotation.x &&
        rot.y == _builtRotation.y)
        return;
    buildTransform(p, rot);
    _transformDirty = false;
    _transformUpdated = true;
    setDirtyRecursively(true);
}

const Mat4& PhysicsSprite::getNodeToParentTransform() const {
    // Out of every tree it is a node of its own again until it is added somewhere.
    if (!_cpBody || !_transformDirty || !getParent()) return Sprite::getNodeToParentTransform();
    auto* self = const_cast<PhysicsSprite*>(this);
    self->rebuildTransformFromBody();
    _transformDirty = false;
    return transformStorage();
}

void PhysicsSprite::rebuildTransformFromBody() {
    if (!_cpBody) return;
    buildTransform(cpBodyGetPosition(_cpBody), cpBodyGetRotation(_cpBody));
}

void PhysicsSprite::buildTransform(const cpVect& position, const cpVect& rotation) {
    float c;
    float s;
    if (_ignoreBodyRotation) {
        float radians = Node::getRotation() * kSpriteDegreesToRadians;
        c = std::cos(radians);
        s = std::sin(radians);
    } else {
        c = static_cast<float>(rotation.x);
        s = static_cast<float>(rotation.y);
    }
    const cpVect p = position;
    _builtPosition = p;
    _builtRotation = rotation;
    const Vec2& anchor = getAnchorPointInPoints();
    const float sx = getScaleX();
    const float sy = getScaleY();
    float x = static_cast<float>(p.x) - c * anchor.x * sx + s * anchor.y * sy;
    float y = static_cast<float>(p.y) - s * anchor.x * sx - c * anchor.y * sy;
    if (isIgnoreAnchorPointForPosition()) {
        x += anchor.x;
        y += anchor.y;
    }
    float* m = transformStorage().m;
    m[0] = c * sx;
    m[1] = s * sx;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = -s * sy;
    m[5] = c * sy;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = 1.0f;
    m[11] = 0.0f;
    m[12] = x;
    m[13] = y;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

} // namespace extension
} // namespace talvik2d
