// The audio engine's script module on the null audio device: the profile record and its properties, the
// static functions with their overloads and failures, callbacks, and the lifetimes of the profiles.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CoreModuleFixture.h"
#include "kit/ImageCompare.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"
#include "scripting/js-bindings/manual/audioengine/JSBAudioEngine.h"
#include "sound/SimpleAudioEngine.h"

using namespace talvik2d;

namespace scripttest {
namespace {

// A short mono 16-bit tone as a WAV file.
std::string writeAudioBindingsTone(const std::string& path) {
    const uint32_t rate = 22050, samples = rate / 5;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 50) * 600));
    return path;
}

class AudioEngineBindings : public ScriptTest {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        ScriptTest::SetUp();
        installReferencePrepareScript();
        core()->addRegistrationCallback(&js_talvik2dx_register_module);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_core_register_manual);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_audioengine_register);
        startHost();
        tone = writeAudioBindingsTone(testkit::testOutputDir() + "/audio_bindings_tone.wav");
        JS::RootedValue path(cx(), std_string_to_jsval(cx(), tone));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), "tone", path));
    }
    void TearDown() override {
        AudioEngine::end();
        ScriptTest::TearDown();
    }
    template <size_t N> void expectFailures(const FailureCase (&cases)[N]) {
        for (const FailureCase& row : cases) {
            std::string message;
            std::string log = captureLog([&] { message = thrownMessage(row.statement); });
            EXPECT_EQ(message, row.message) << row.statement;
            EXPECT_EQ(log.find("jsb: ERROR: File scripting/js-bindings/") != std::string::npos, row.logs)
                << row.statement << "\n"
                << log;
        }
    }
    std::string tone;
};

TEST_F(AudioEngineBindings, ProfilesAreRecordsWithCheckedProperties) {
    EXPECT_EQ(evalToString("var p = new jsb.AudioProfile(); [JSON.stringify(p.name), p.maxInstances, p.minDelay,"
                           " p._className, Object.keys(jsb.AudioProfile.prototype).indexOf('name') >= 0].join()"),
              "\"\",0,0,AudioProfile,true");
    EXPECT_EQ(evalToString("p.name = 42; p.maxInstances = 3.9; p.minDelay = '0.25';"
                           "[typeof p.name, p.name, p.maxInstances, p.minDelay].join()"),
              "string,42,3,0.25");
    const FailureCase cases[] = {
        {"p.minDelay = 'soon'", "js_talvik2dx_audioengine_AudioProfile_set_minDelay : Error processing new value",
         true},
        {"p.maxInstances = {}", "js_talvik2dx_audioengine_AudioProfile_set_maxInstances : Error processing new value",
         true},
        {"Object.getOwnPropertyDescriptor(jsb.AudioProfile.prototype, 'name').get.call({})",
         "js_talvik2dx_audioengine_AudioProfile_get_name : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("p.minDelay + ',' + p.maxInstances"), "0.25,3");
    // The engine class cannot be made.
    EXPECT_EQ(thrownMessage("new jsb.AudioEngine()"), "AudioEngine : the class has no constructor");
}

TEST_F(AudioEngineBindings, StaticFunctionsPlayWithProfilesAndReportTheirFailures) {
    ASSERT_TRUE(evalToBool("jsb.AudioEngine.lazyInit()"));
    EXPECT_EQ(evalToString("var p = new jsb.AudioProfile(); p.name = 'shots'; p.maxInstances = 1;"
                           "var a = jsb.AudioEngine.play2d(tone, true, 0.5, p); var b = jsb.AudioEngine.play2d(tone, "
                           "false, 1, p);"
                           "[a >= 0, b, jsb.AudioEngine.getProfile('shots').name, jsb.AudioEngine.getVolume(a),"
                           " jsb.AudioEngine.isLoop(a)].join()"),
              "true,-1,shots,0.5,true");
    // A number names a profile by its text, not by an id.
    EXPECT_EQ(evalToString("String(jsb.AudioEngine.getProfile(a))"), "null");
    EXPECT_EQ(evalToString("jsb.AudioEngine.getDefaultProfile() === jsb.AudioEngine.getDefaultProfile()"), "true");
    EXPECT_EQ(evalToString("var got = []; jsb.AudioEngine.preload('missing.wav', function (ok) { got.push(ok); });"
                           "jsb.AudioEngine.setFinishCallback(a, null); jsb.AudioEngine.stop(a); got.join()"),
              "false");
    const FailureCase cases[] = {
        {"jsb.AudioEngine.play2d(tone, true, 0.5, undefined)",
         "js_talvik2dx_audioengine_AudioEngine_play2d : Error processing arguments", true},
        {"jsb.AudioEngine.play2d()", "js_talvik2dx_audioengine_AudioEngine_play2d : wrong number of arguments", false},
        {"jsb.AudioEngine.play2d(tone, 1, 1, null, 5)",
         "js_talvik2dx_audioengine_AudioEngine_play2d : wrong number of arguments", false},
        {"jsb.AudioEngine.play2d(tone, true, 1, {})", "Invalid Native Object", true},
        {"jsb.AudioEngine.setVolume(a, NaN)",
         "js_talvik2dx_audioengine_AudioEngine_setVolume : Error processing arguments", true},
        {"jsb.AudioEngine.getProfile()", "js_talvik2dx_audioengine_AudioEngine_getProfile : wrong number of arguments",
         false},
        {"jsb.AudioEngine.getProfile({})",
         "js_talvik2dx_audioengine_AudioEngine_getProfile : Error processing arguments", true},
    };
    expectFailures(cases);
}

// The engine's own profiles go with end(); profiles made by scripts go with their script objects.
TEST_F(AudioEngineBindings, ProfilesLiveAsLongAsTheirOwners) {
    ASSERT_TRUE(core()->evalString("var d = jsb.AudioEngine.getDefaultProfile(); d.maxInstances;"));
    compactingGC();
    size_t bound = jsb_proxy_native_count();
    // Held until counted: a collection may come after any call (the collector stress mode runs one after each).
    ASSERT_TRUE(core()->evalString("var made = []; for (var i = 0; i < 20; i++) { var q = new jsb.AudioProfile();"
                                   " q.name = 'x' + i; made.push(q); }"));
    EXPECT_EQ(jsb_proxy_native_count(), bound + 20);
    ASSERT_TRUE(core()->evalString("q = null; made = null;"));
    compactingGC();
    EXPECT_EQ(jsb_proxy_native_count(), bound);
    ASSERT_TRUE(core()->evalString("jsb.AudioEngine.end();"));
    const FailureCase cases[] = {
        {"d.maxInstances", "js_talvik2dx_audioengine_AudioProfile_get_maxInstances : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("jsb.AudioEngine.lazyInit() && jsb.AudioEngine.getDefaultProfile() !== d"), "true");
}

// The simple engine of the core module (zq.AudioEngine) on the same device: defaults of the short forms, and
// a script object kept across end() that no longer reaches the deleted engine.
TEST_F(AudioEngineBindings, SimpleEngineFillsDefaultsAndEndDropsTheOldObject) {
    EXPECT_EQ(
        evalToString("var sae = zq.AudioEngine.getInstance(); var id = sae.playEffect(tone);"
                     "var looped = sae.playEffect(tone, true, 0.5); sae.setEffectsVolume(0.25);"
                     "sae.setMusicVolume('0.5'); sae.playMusic(tone); var playing = sae.isMusicPlaying();"
                     "sae.stopMusic(); sae.pauseEffect(-1);"
                     "[sae === zq.AudioEngine.getInstance(), typeof id, looped !== id, sae.getEffectsVolume(),"
                     " sae.getMusicVolume(), playing, sae.isMusicPlaying(), sae._className, sae.__is_ref].join()"),
        "true,number,true,0.25,0.5,true,false,SimpleAudioEngine,false");
    const FailureCase cases[] = {
        {"new zq.AudioEngine()", "AudioEngine : the class has no constructor", false},
        {"sae.playEffect(tone, false, 1, 0, 1, 6)",
         "js_talvik2dx_SimpleAudioEngine_playEffect : wrong number of arguments: 6, was expecting 1", false},
        {"sae.playEffect(tone, true, NaN)", "js_talvik2dx_SimpleAudioEngine_playEffect : Error processing arguments",
         true},
        {"sae.stopMusic(true, 2)",
         "js_talvik2dx_SimpleAudioEngine_stopBackgroundMusic : wrong number of arguments: 2, was expecting 0", false},
        {"sae.setMusicVolume(undefined)",
         "js_talvik2dx_SimpleAudioEngine_setBackgroundMusicVolume : Error processing arguments", true},
        {"zq.AudioEngine.getInstance(1)", "js_talvik2dx_SimpleAudioEngine_getInstance : wrong number of arguments",
         false},
        {"zq.AudioEngine.end(); sae.getEffectsVolume()",
         "js_talvik2dx_SimpleAudioEngine_getEffectsVolume : Invalid Native Object", true},
        {"sae.playEffect(tone)", "js_talvik2dx_SimpleAudioEngine_playEffect : Invalid Native Object", true},
    };
    expectFailures(cases);
    EXPECT_EQ(evalToString("var again = zq.AudioEngine.getInstance();"
                           "[again !== sae, again.getEffectsVolume() >= 0].join()"),
              "true,true");
    // Ended by the engine itself, not by the script: the object the script kept is dropped all the same.
    Sonavik::SimpleAudioEngine::end();
    EXPECT_EQ(thrownMessage("again.getEffectsVolume()"),
              "js_talvik2dx_SimpleAudioEngine_getEffectsVolume : Invalid Native Object");
    EXPECT_EQ(evalToString("zq.AudioEngine.getInstance() !== again"), "true");
    Sonavik::SimpleAudioEngine::end();
}

} // namespace
} // namespace scripttest
