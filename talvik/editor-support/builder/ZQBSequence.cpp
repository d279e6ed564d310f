#include "editor-support/builder/ZQBSequence.h"

#include "scene/actions/Action.h"

using namespace talvik2d;

namespace talvikbuilder {

ZQBKeyframe::~ZQBKeyframe() { safeRelease(_object); }

ZQBKeyframe* ZQBKeyframe::create() {
    return createAutoreleased<ZQBKeyframe>([](ZQBKeyframe*) { return true; });
}

void ZQBKeyframe::setObject(Ref* object) { replaceRetained(_object, object); }

ZQBSequenceProperty* ZQBSequenceProperty::create() {
    return createAutoreleased<ZQBSequenceProperty>([](ZQBSequenceProperty* p) { return p->init(); });
}

ZQBSequence::~ZQBSequence() {
    safeRelease(_callbackChannel);
    safeRelease(_soundChannel);
}

ZQBSequence* ZQBSequence::create() {
    return createAutoreleased<ZQBSequence>([](ZQBSequence*) { return true; });
}

void ZQBSequence::setCallbackChannel(ZQBSequenceProperty* channel) { replaceRetained(_callbackChannel, channel); }

void ZQBSequence::setSoundChannel(ZQBSequenceProperty* channel) { replaceRetained(_soundChannel, channel); }

} // namespace talvikbuilder
