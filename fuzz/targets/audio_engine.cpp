// Sound files through the audio engine's cache as a game preloads and plays them: decoded on the engine's
// workers, played on a device of OpenAL's null backend.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzInput.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "sound/AudioCache.h"
#include "sound/AudioEngine.h"
#include "sound/AudioEngineImpl.h"

using talvik2d::experimental::AudioEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        std::atexit([] { AudioEngine::end(); });
        return AudioEngine::lazyInit();
    }();
    if (!started) return 0;
    const std::string& path = fuzzinput::writeScratchFile(data, size, "-sound.bin");
    std::shared_ptr<talvik2d::experimental::AudioCache> entry = AudioEngine::getImpl()->preload(path, nullptr);
    // Answered on the engine thread, perhaps during a later input's updates.
    static int answers = 0;
    AudioEngine::preload(path, [](bool) { ++answers; });
    // A decode that does not end within this is a finding of its own (the replay's CPU limit reports it).
    entry->waitForLoad(30.0);
    const int id = AudioEngine::play2d(path);
    talvik2d::Scheduler* scheduler = talvik2d::Director::getInstance()->getScheduler();
    scheduler->update(0.05f);
    if (id >= 0) {
        (void)AudioEngine::getDuration(id);
        (void)AudioEngine::getCurrentTime(id);
        AudioEngine::setCurrentTime(id, 0.05f);
        scheduler->update(0.05f);
        AudioEngine::stop(id);
    }
    scheduler->update(0.05f);
    AudioEngine::uncache(path);
    return 0;
}
