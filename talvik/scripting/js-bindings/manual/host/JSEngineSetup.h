#pragma once

// The script engine's start and its context's configuration: the runtime the generated bindings call, not a binding
// of its own: no table form describes it.
#include <string>

#include <jsapi.h>
#include <js/BuildId.h>

namespace talvik2d {

// Process-wide start of the script engine and the configuration of its one context, shared by the script
// host and the script compile tool so both produce and accept the same compiled form.
class JSEngineSetup {
public:
    // Installs the build-id hook, then runs the engine's one-time initialisation. Safe to call again.
    static bool initProcess();
    static bool isProcessInitialised();
    // The engine's process-wide shutdown; the engine cannot be started again in this process afterwards.
    static void shutDownProcess();

    // A configured context (heap limits, stack quota, compiler switches, warning reporter); null on failure.
    static JSContext* createContext();
    // A global object with the standard classes; null when the engine refuses. With a random seed set, its
    // Math.random draws from a generator started from the seed.
    static JSObject* newGlobalObject(JSContext* cx, bool debug);
    // The seed of the Math.random of globals made from now on; negative for the engine's own, unseeded one.
    static void setRandomSeed(long long seed);

    // The text compiled scripts are stamped with: the engine library's version and the pointer width.
    static std::string buildIdText();

private:
    static bool buildId(JS::BuildIdCharVector* out);
};

} // namespace talvik2d
