#pragma once

namespace talvik2d {

// Names the simple audio library posts on the default notification centre.
constexpr const char* kQJN_AudioManagerInitialised = "kQJN_AudioManagerInitialised";
constexpr const char* kQJN_AsynchLoadComplete = "kQJN_AsynchLoadComplete";
constexpr const char* kQJN_BadAlContext = "kQJN_BadAlContext";

} // namespace talvik2d
