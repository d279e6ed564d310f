#include "sound/AudioEngineImpl.h"

#include <AL/al.h>

#include <cstdio>
#include <new>
#include <vector>

#include "device/FileUtils.h"
#include "device/linux/AudioFileReader.h"
#include "device/linux/SharedALContext.h"
#include "runtime/Director.h"
#include "runtime/KeptCallback.h"
#include "runtime/Scheduler.h"
#include "runtime/TimerTargetSelector.h"
#include "sound/AudioCache.h"
#include "sound/AudioEngine.h"
#include "sound/AudioEngineSessionHandler.h"
#include "sound/AudioPlayer.h"

namespace talvik2d {
namespace experimental {

AudioEngineImpl::AudioEngineImpl() = default;

AudioEngineImpl::~AudioEngineImpl() {
    if (_scheduler && !_lazyInitLoop) stopUpdates();
    // Every player (and its streaming thread) ends before the entries it reads go.
    for (auto& entry : _audioPlayers) {
        entry.second->destroy();
        delete entry.second;
    }
    _audioPlayers.clear();
    if (_hasContext) {
        alDeleteSources(kMaxSources, _alSources);
        _audioCaches.clear();
        SharedALContext::release();
    }
    _audioCaches.clear();
}

namespace {

// Under a fixed step the silent and loopback outputs follow the game's frames, so runs repeat; true when the
// output is one of them (a device keeps its own time).
bool followGameClock() {
    SharedALContext::setGameClock(Director::getInstance()->getFixedDeltaTime() > 0.0f);
    return SharedALContext::usesGameClock();
}

constexpr double kLoadWaitSeconds = 10.0;
constexpr int kStreamCatchUpMs = 1000;

} // namespace

bool AudioEngineImpl::init() {
    _sessionHandler = std::make_unique<AudioEngineSessionHandler>();
    followGameClock();
    if (!SharedALContext::acquire()) return false;
    _hasContext = true;
    alGetError();
    alGenSources(kMaxSources, _alSources);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s:generating sources fail! error = %x\n", "bool talvik2d::experimental::AudioEngineImpl::init()",
               error);
        SharedALContext::release();
        _hasContext = false;
        return false;
    }
    for (unsigned int source : _alSources) _alSourceUsed[source] = false;
    _scheduler = Director::getInstance()->getScheduler();
    // On the game clock the output moves only as the updates mix it: they run from the start, for both stacks.
    if (SharedALContext::usesGameClock()) startUpdates(true);
    return true;
}

void AudioEngineImpl::startUpdates(bool gameClock) {
    _lazyInitLoop = false;
    _updatesEveryFrame = gameClock;
    // Every frame on the game clock, so a finish is told on the frame the output reaches it: as a frame's update,
    // which unlike a timer runs on the first frame too (a frame not mixed would be lost to every sound), and
    // before the game's own, which then see the sound as far as the frame has brought it.
    if (gameClock) {
        _scheduler->schedulePerFrame([this](float dt) { update(dt); }, this, Scheduler::PRIORITY_SYSTEM, false);
        // A paused director updates nothing, but a device would play on: the output is mixed through the pause
        // (its sounds end then, and are told on the first frame after it, as with a device).
        Director::getInstance()->setPausedFrameFunction(this, [this](float seconds) { mixThroughPause(seconds); });
        // Started during a frame, the update first runs on the next one: this frame had nothing to mix.
        if (_scheduler->isUpdating()) _mixedUpdate = _scheduler->getUpdateCount();
    } else
        _scheduler->schedule(toSchedulerSelector(&AudioEngineImpl::update), this, 0.05f, false);
}

void AudioEngineImpl::stopUpdates() {
    _lazyInitLoop = true;
    if (_updatesEveryFrame) {
        _scheduler->unscheduleUpdate(this);
        if (Director* director = Director::getInstanceIfMade()) director->setPausedFrameFunction(this, nullptr);
    } else
        _scheduler->unschedule(toSchedulerSelector(&AudioEngineImpl::update), this);
}

int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume) {
    if (!_hasContext) return -1;
    unsigned int source = 0;
    bool found = false;
    for (unsigned int candidate : _alSources) {
        if (!_alSourceUsed[candidate]) {
            source = candidate;
            found = true;
            break;
        }
    }
    if (!found) return -1;
    std::shared_ptr<AudioCache> cache = preload(filePath, nullptr);
    if (!cache) return -1;
    // A header that is no sound's fails its decode at once: wait for it, so that the id is never handed out,
    // whether this play started the decode or a preload still runs it.
    if (!cache->isReady()) {
        AudioFileReader header;
        if (!AudioCache::playableHeader(header, cache->getFullPath())) cache->waitForLoad(kLoadWaitSeconds);
    }
    const bool gameClock = followGameClock();
    if (gameClock) cache->waitForLoad(kLoadWaitSeconds);
    if (cache->isLoadFailed()) return -1;
    auto* player = new (std::nothrow) AudioPlayer();
    if (!player) return -1;
    player->_alSource = source;
    player->_loop = loop;
    player->_volume = volume;
    const int audioId = _currentAudioID;
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        _audioPlayers[audioId] = player;
    }
    player->_holdsSource = true;
    _alSourceUsed[source] = true;
    // On the game clock a sound starts on the frame it is played, however long its decode takes (waited above).
    if (_lazyInitLoop) startUpdates(gameClock);
    if (gameClock && !frameMixed())
        _startsAfterMix.emplace_back(audioId, cache);
    else
        startWhenReady(cache, audioId);
    // A failed entry drops the callback: the player never starts and is reaped by the next update.
    if (cache->isLoadFailed()) player->_removeByAudioEngine = true;
    return _currentAudioID++;
}

void AudioEngineImpl::startWhenReady(const std::shared_ptr<AudioCache>& cache, int audioId) {
    std::weak_ptr<AudioCache> weakCache = cache;
    cache->addPlayCallback([this, weakCache, audioId] {
        if (std::shared_ptr<AudioCache> entry = weakCache.lock()) _play2d(entry, audioId);
    });
}

bool AudioEngineImpl::frameMixed() const {
    // A call between two updates (events, posted functions) belongs to the next frame.
    return _scheduler && _scheduler->isUpdating() && _scheduler->getUpdateCount() == _mixedUpdate;
}

void AudioEngineImpl::_play2d(const std::shared_ptr<AudioCache>& cache, int audioId) {
    std::lock_guard<std::mutex> lock(_threadMutex);
    auto found = _audioPlayers.find(audioId);
    if (found == _audioPlayers.end()) return;
    if (!cache->isReady()) {
        found->second->_removeByAudioEngine = true;
        return;
    }
    if (found->second->play2d(cache)) {
        const int generation = AudioEngine::_generation();
        _scheduler->performFunctionInTalvikThread(
            [audioId, generation] { AudioEngine::_setPlaying(audioId, generation); });
    }
}

void AudioEngineImpl::releaseSource(AudioPlayer* player) {
    if (!player->_holdsSource) return;
    player->_holdsSource = false;
    _alSourceUsed[player->_alSource] = false;
}

void AudioEngineImpl::mixThroughPause(float seconds) {
    if (!followGameClock()) return;
    _gameSeconds += seconds;
    SharedALContext::advanceGameClock(seconds);
    for (auto& entry : _audioPlayers) entry.second->catchUpStream(kStreamCatchUpMs);
}

void AudioEngineImpl::update(float dt) {
    // The output is mixed up to this frame before its finished sounds are looked for.
    const bool gameClock = followGameClock();
    if (gameClock) {
        _gameSeconds += dt;
        SharedALContext::advanceGameClock(dt);
        for (auto& entry : _audioPlayers) entry.second->catchUpStream(kStreamCatchUpMs);
        _mixedUpdate = _scheduler->getUpdateCount();
    }
    // Played during this frame before its step was mixed: they start now, at the frame's time (and at once should
    // the game clock have gone meanwhile).
    std::vector<std::pair<int, std::weak_ptr<AudioCache>>> starting;
    starting.swap(_startsAfterMix);
    for (const auto& start : starting) {
        if (std::shared_ptr<AudioCache> cache = start.second.lock())
            startWhenReady(cache, start.first);
        else if (AudioPlayer* player = getPlayer(start.first))
            player->_removeByAudioEngine = true; // uncached meanwhile: it never starts
    }
    std::vector<int> finished;
    for (auto& entry : _audioPlayers) {
        AudioPlayer* player = entry.second;
        ALint state = 0;
        alGetSourcei(player->_alSource, AL_SOURCE_STATE, &state);
        if (player->_removeByAudioEngine || (player->_ready && state == AL_STOPPED)) finished.push_back(entry.first);
    }
    // Held: a finish callback may end the audio engine, which lets this implementation go.
    retain();
    for (int audioId : finished) {
        auto found = _audioPlayers.find(audioId);
        if (found == _audioPlayers.end()) continue;
        AudioPlayer* player = found->second;
        const bool ended = !player->_removeByAudioEngine;
        releaseSource(player);
        if (ended) callKeptCallback(player->_finishCallback, audioId, AudioEngine::_pathOf(audioId));
        AudioEngine::removeAudioId(audioId);
        {
            std::lock_guard<std::mutex> lock(_threadMutex);
            _audioPlayers.erase(audioId);
        }
        player->destroy();
        delete player;
    }
    if (_audioPlayers.empty() && !gameClock) {
        stopUpdates();
    }
    release();
}

AudioPlayer* AudioEngineImpl::getPlayer(int audioId) {
    auto found = _audioPlayers.find(audioId);
    return found == _audioPlayers.end() ? nullptr : found->second;
}

int AudioEngineImpl::sourcesInUse() const {
    int used = 0;
    for (const auto& entry : _alSourceUsed) used += entry.second ? 1 : 0;
    return used;
}

void AudioEngineImpl::setVolume(int audioId, float volume) {
    AudioPlayer* player = getPlayer(audioId);
    if (!player) return;
    player->_volume = volume;
    if (player->_ready) {
        alGetError();
        alSourcef(player->_alSource, AL_GAIN, volume);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            printf("%s: audio id = %d, error = %x\n",
                   "void talvik2d::experimental::AudioEngineImpl::setVolume(int, float)", audioId, error);
    }
}

void AudioEngineImpl::setLoop(int audioId, bool loop) {
    AudioPlayer* player = getPlayer(audioId);
    if (!player) return;
    if (!player->_ready) {
        player->_loop = loop;
        return;
    }
    if (player->_streamingSource) {
        player->setLoop(loop);
        return;
    }
    player->_loop = loop;
    alGetError();
    alSourcei(player->_alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        printf("%s: audio id = %d, error = %x\n", "void talvik2d::experimental::AudioEngineImpl::setLoop(int, bool)",
               audioId, error);
}

bool AudioEngineImpl::pause(int audioId) {
    AudioPlayer* player = getPlayer(audioId);
    if (!player) return false;
    alGetError();
    alSourcePause(player->_alSource);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s: audio id = %d, error = %x\n", "bool talvik2d::experimental::AudioEngineImpl::pause(int)", audioId,
               error);
        return false;
    }
    return true;
}

bool AudioEngineImpl::resume(int audioId) {
    AudioPlayer* player = getPlayer(audioId);
    if (!player) return false;
    alGetError();
    alSourcePlay(player->_alSource);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s: audio id = %d, error = %x\n", "bool talvik2d::experimental::AudioEngineImpl::resume(int)", audioId,
               error);
        return false;
    }
    return true;
}

void AudioEngineImpl::stop(int audioId) {
    AudioPlayer* player = getPlayer(audioId);
    if (!player) return;
    player->destroy();
    releaseSource(player);
}

void AudioEngineImpl::stopAll() {
    for (auto& entry : _audioPlayers) {
        entry.second->destroy();
        releaseSource(entry.second);
    }
}

float AudioEngineImpl::getDuration(int audioId) {
    AudioPlayer* player = getPlayer(audioId);
    if (!player || !player->_ready || !player->_audioCache) return -1.0f;
    return player->_audioCache->getDuration();
}

float AudioEngineImpl::getCurrentTime(int audioId) {
    AudioPlayer* player = getPlayer(audioId);
    if (!player || !player->_ready) return 0.0f;
    if (player->_streamingSource) return player->_currTime;
    float offset = 0.0f;
    alGetError();
    alGetSourcef(player->_alSource, AL_SEC_OFFSET, &offset);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s, audio id:%d,error code:%x", "float talvik2d::experimental::AudioEngineImpl::getCurrentTime(int)",
               audioId, error);
        return 0.0f;
    }
    return offset;
}

bool AudioEngineImpl::setCurrentTime(int audioId, float seconds) {
    AudioPlayer* player = getPlayer(audioId);
    if (!player || !player->_ready) return false;
    if (player->_streamingSource) return player->setTime(seconds);
    const char* function = "bool talvik2d::experimental::AudioEngineImpl::setCurrentTime(int, float)";
    AudioCache& cache = *player->_audioCache;
    if (cache.getBytesRead() != cache.getDataSize() &&
        seconds * static_cast<float>(cache.getSampleRate()) * static_cast<float>(cache.getBytesPerFrame()) >
            static_cast<float>(cache.getBytesRead())) {
        printf("%s: audio id = %d\n", function, audioId);
        return false;
    }
    alGetError();
    alSourcef(player->_alSource, AL_SEC_OFFSET, seconds);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) printf("%s: audio id = %d, error = %x\n", function, audioId, error);
    return true;
}

void AudioEngineImpl::setFinishCallback(int audioId, const std::function<void(int, const std::string&)>& callback) {
    if (AudioPlayer* player = getPlayer(audioId)) player->_finishCallback = callback;
}

std::shared_ptr<AudioCache> AudioEngineImpl::preload(const std::string& filePath,
                                                     const std::function<void(bool)>& callback) {
    std::shared_ptr<AudioCache> cache;
    auto found = _audioCaches.find(filePath);
    if (found != _audioCaches.end()) {
        cache = found->second;
    } else {
        cache = std::make_shared<AudioCache>();
        cache->setFullPath(FileUtils::getInstance()->fullPathForFilename(filePath));
        cache->setName(filePath);
        _audioCaches[filePath] = cache;
        // The task keeps the entry alive while it runs.
        AudioEngine::submitTask([cache] { cache->readDataTask(); });
    }
    if (callback) cache->addLoadCallback(callback);
    return cache;
}

void AudioEngineImpl::uncache(const std::string& filePath) {
    auto found = _audioCaches.find(filePath);
    if (found == _audioCaches.end()) return;
    found->second->destroy();
    _audioCaches.erase(found);
}

void AudioEngineImpl::uncacheAll() {
    for (auto& entry : _audioCaches) entry.second->destroy();
    _audioCaches.clear();
}

} // namespace experimental
} // namespace talvik2d
