#pragma once

// The audio engine's script module: the names its tables use, and its registration (the generated classes,
// then the profile properties). Scripting code only.
#include <jsapi.h>

#include "sound/AudioEngine.h"
#include "sound/AudioProfile.h"

namespace talvik2d {

using AudioEngine = experimental::AudioEngine;
using AudioProfile = experimental::AudioProfile;

// Registers jsb.AudioProfile and jsb.AudioEngine (application registration list, entry 26).
void js_talvik2dx_audioengine_register(JSContext* cx, JS::HandleObject global);

} // namespace talvik2d
