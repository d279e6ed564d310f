#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FileTestSupport.h"
#include "ViewTestSupport.h"
#include "device/FileUtils.h"
#include "device/linux/FileUtilsApple.h"
#include "device/linux/URLOpener.h"
#include "kit/PoolKit.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/DirectorPresence.h"
#include "runtime/Ref.h"
#include "runtime/ScriptEngineRegistry.h"

using talvik2d::Application;
using talvik2d::LanguageType;
using talvik2d::URLOpener;

namespace {

// Sets the locale variables of one test and puts the old ones back.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            _saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~LocaleEnvironment() {
        for (const auto& [name, value] : _saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> _saved;
};

using ApplicationTest = testkit::PlatformTest;

TEST_F(ApplicationTest, LanguageOfTheFirstPreferredLocale) {
    LocaleEnvironment env;
    const struct {
        const char* language;
        const char* lang;
        LanguageType type;
        const char* code;
    } cases[] = {
        {"pt_BR:en", nullptr, LanguageType::PORTUGUESE, "pt"},
        {nullptr, "nb_NO.UTF-8", LanguageType::NORWEGIAN, "nb"},
        {nullptr, "sv_SE.UTF-8", LanguageType::ENGLISH, "sv"},
        {"zh-Hans-CN", "de_DE.UTF-8", LanguageType::CHINESE, "zh"},
        {"", "ja_JP.UTF-8", LanguageType::JAPANESE, "ja"}, // an empty list falls through
        {nullptr, "C", LanguageType::ENGLISH, "en"},
        {nullptr, nullptr, LanguageType::ENGLISH, "en"},
        {nullptr, "fil_PH", LanguageType::ENGLISH, "fi"}, // three letters do not fit: cut to two
        {nullptr, "bg_BG@euro", LanguageType::BULGARIAN, "bg"},
    };
    for (const auto& c : cases) {
        c.language ? setenv("LANGUAGE", c.language, 1) : unsetenv("LANGUAGE");
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        EXPECT_EQ(app->getCurrentLanguage(), c.type) << (c.lang ? c.lang : "-");
        const char* code = app->getCurrentLanguageCode();
        EXPECT_STREQ(code, c.code);
        EXPECT_EQ(code, app->getCurrentLanguageCode()); // one shared buffer
    }
    // LC_ALL outranks LANG; LANGUAGE outranks both.
    unsetenv("LANGUAGE");
    setenv("LANG", "fr_FR", 1);
    setenv("LC_ALL", "it_IT", 1);
    EXPECT_EQ(app->getCurrentLanguage(), LanguageType::ITALIAN);
}

TEST(LanguageTableTest, EveryListedCode) {
    const char* codes[] = {"en", "zh", "fr", "it", "de", "es", "nl", "ru", "ko", "ja",
                           "hu", "pt", "ar", "nb", "pl", "tr", "uk", "ro", "bg"};
    for (int i = 0; i < 19; ++i) EXPECT_EQ(static_cast<int>(Application::languageTypeOfCode(codes[i])), i) << codes[i];
    EXPECT_EQ(Application::languageTypeOfCode("no"), LanguageType::ENGLISH);
}

// The application outlives everything: its end takes the script engine and the autorelease pools with it.
TEST(ApplicationLifetimeTest, DestroyingTheApplicationTearsDownTheEngineAndThePools) {
    struct Engine : talvik2d::ScriptEngineProtocol {
        explicit Engine(int* deaths) : deaths(deaths) {}
        ~Engine() override { ++*deaths; }
        int* deaths;
    };
    struct Pooled : talvik2d::Ref {
        explicit Pooled(int* deaths) : deaths(deaths) {}
        ~Pooled() override { ++*deaths; }
        int* deaths;
    };
    auto* app = new testkit::TestApplication();
    EXPECT_EQ(Application::getInstance(), app);
    int engineDeaths = 0, pooledDeaths = 0;
    talvik2d::ScriptEngineRegistry::getInstance()->setScriptEngine(new Engine(&engineDeaths));
    (new Pooled(&pooledDeaths))->autorelease();

    delete app;
    EXPECT_EQ(engineDeaths, 1);
    EXPECT_EQ(pooledDeaths, 1); // the pools went, releasing what they held
    EXPECT_EQ(talvik2d::ScriptEngineRegistry::getInstalledEngine(), nullptr);
    EXPECT_EQ(Application::getInstance(), nullptr);
}

// A task pool made while no director exists ends with the application, before the script engine: a task still
// running then finishes first, and its completion is let go unrun, on this thread, while the engine is there.
TEST(ApplicationLifetimeTest, TheTaskPoolEndsBeforeTheScriptEngine) {
    // Shared with what the completion holds, which outlives the test should the pool outlive the application.
    struct Notes {
        std::mutex mutex;
        bool engineAlive = false;
        int runs = 0;
        std::vector<std::thread::id> releasedOn;
        std::vector<bool> engineAliveThen;
    };
    auto notes = std::make_shared<Notes>();
    struct Engine : talvik2d::ScriptEngineProtocol {
        explicit Engine(std::shared_ptr<Notes> notes) : notes(std::move(notes)) { setAlive(true); }
        ~Engine() override { setAlive(false); }
        void setAlive(bool alive) {
            std::lock_guard<std::mutex> lock(notes->mutex);
            notes->engineAlive = alive;
        }
        std::shared_ptr<Notes> notes;
    };
    auto* app = new testkit::TestApplication();
    ASSERT_FALSE(talvik2d::directorExists());
    talvik2d::ScriptEngineRegistry::getInstance()->setScriptEngine(new Engine(notes));
    talvik2d::AsyncTaskPool* pool = talvik2d::AsyncTaskPool::getInstance();
    ASSERT_NE(pool, nullptr);

    std::shared_ptr<int> token(new int(0), [notes](int* held) {
        delete held;
        std::lock_guard<std::mutex> lock(notes->mutex);
        notes->releasedOn.push_back(std::this_thread::get_id());
        notes->engineAliveThen.push_back(notes->engineAlive);
    });
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    const auto kind = talvik2d::AsyncTaskPool::TaskKind::LOADING;
    ASSERT_TRUE(pool->enqueue(
        kind,
        [token = std::move(token), notes] {
            std::lock_guard<std::mutex> lock(notes->mutex);
            ++notes->runs;
        },
        [&, released] {
            started.set_value();
            released.wait();
            finished = true;
        }));
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Let go only once the application's end has stopped the pool.
    std::atomic<bool> stopSeen{false};
    std::thread releaser([&] {
        stopSeen = testkit::waitUntilThePoolRefuses(pool, kind);
        release.set_value();
    });

    delete app;
    EXPECT_TRUE(finished.load()) << "the application ended with the task still running";
    releaser.join();
    EXPECT_TRUE(stopSeen.load());
    {
        std::lock_guard<std::mutex> lock(notes->mutex);
        EXPECT_EQ(notes->runs, 0);
        EXPECT_EQ(notes->releasedOn, std::vector<std::thread::id>{std::this_thread::get_id()});
        EXPECT_EQ(notes->engineAliveThen, std::vector<bool>{true});
        EXPECT_FALSE(notes->engineAlive);
    }
    // Should the pool have outlived the application, its worker goes before this test's locals.
    talvik2d::AsyncTaskPool::destroyInstance();
    talvik2d::dropCompletionsWaitingForADirector();
}

TEST_F(ApplicationTest, PlatformIsThePhone) {
    EXPECT_EQ(app->getTargetPlatform(), talvik2d::ApplicationProtocol::Platform::IPHONE);
    EXPECT_EQ(static_cast<int>(app->getTargetPlatform()), 4);
}

TEST_F(ApplicationTest, VersionFromTheBundlesInfoPlist) {
    auto* files = dynamic_cast<talvik2d::FileUtilsApple*>(talvik2d::FileUtils::getInstance());
    ASSERT_NE(files, nullptr);
    const std::string savedBundle = files->getBundlePath();
    filetest::TempDir dir;
    files->setBundlePath(dir.path());
    EXPECT_EQ(app->getVersion(), ""); // no Info.plist

    filetest::writeAll(dir / "Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                           "<key>CFBundleVersion</key><string>77</string></dict></plist>\n");
    files->setBundlePath(dir.path());
    EXPECT_EQ(app->getVersion(), ""); // present, but without the key

    filetest::writeAll(dir / "Info.plist",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>CFBundleShortVersionString</key><string>2.4.1</string></dict></plist>\n");
    files->setBundlePath(dir.path());
    EXPECT_EQ(app->getVersion(), "2.4.1");
    files->setBundlePath(savedBundle);
}

TEST_F(ApplicationTest, VersionComesFromTheBundleRootNotFromTheSearchPaths) {
    auto* files = dynamic_cast<talvik2d::FileUtilsApple*>(talvik2d::FileUtils::getInstance());
    ASSERT_NE(files, nullptr);
    const std::string savedBundle = files->getBundlePath();
    const std::vector<std::string> savedPaths = files->getSearchPaths();
    const auto plist = [](const char* version) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>CFBundleShortVersionString</key><string>") +
               version + "</string></dict></plist>\n";
    };
    filetest::TempDir bundle, update;
    filetest::writeAll(update / "Info.plist", plist("9.9.9"));
    files->setBundlePath(bundle.path());
    files->setSearchPaths({update.path(), bundle.path()});
    EXPECT_EQ(app->getVersion(), ""); // a downloaded folder's file is not the bundle's

    filetest::writeAll(bundle / "Info.plist", plist("1.2.0"));
    files->purgeCachedEntries();
    EXPECT_EQ(app->getVersion(), "1.2.0");
    files->setSearchPaths(savedPaths);
    files->setBundlePath(savedBundle);
}

// An opener that writes its argument count and arguments, one a line, to a file.
class URLOpenerTest : public testkit::PlatformTest {
protected:
    void SetUp() override {
        testkit::PlatformTest::SetUp();
        saved = URLOpener::getProgram();
        opener = dir.path() + "/opener";
        output = dir.path() + "/args";
        runs = dir.path() + "/runs";
        // Every run also appends its first argument to the runs, one line each.
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << runs << "\"\nprintf '%s\\n' \"$#\" \"$@\" > \"" << output
               << ".tmp\"\nmv \"" << output << ".tmp\" \"" << output << "\"\n";
        script.close();
        chmod(opener.c_str(), 0755);
        URLOpener::setProgram(opener);
    }
    void TearDown() override {
        URLOpener::setProgram(saved);
        testkit::PlatformTest::TearDown();
    }

    std::string waitForOutput() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(output);
            if (in) {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }

    filetest::TempDir dir;
    std::string saved, opener, output, runs;
};

TEST_F(URLOpenerTest, TheURLIsOneArgumentAndNoShellSeesIt) {
    const std::string marker = dir.path() + "/injected";
    // No spaces (a URL has none), but ${IFS} gives a shell its own.
    const std::string url =
        "https://example.test/a?b=1&c=$(touch${IFS}" + marker + ");touch${IFS}" + marker + "`id`'\"|&";
    ASSERT_TRUE(URLOpener::isValidURL(url));
    EXPECT_TRUE(app->openURL(url));
    EXPECT_EQ(waitForOutput(), "1\n" + url + "\n");
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a shell ran part of the URL";
}

TEST_F(URLOpenerTest, MalformedURLsAreRefusedBeforeAnythingRuns) {
    for (const char* url : {"", "example.test/no-scheme", "-help", "--version:x", "1http://x", "http:", "http://a b",
                            "http://a\nb", "ht tp://x", "mailto:\t@x", ":nothing"}) {
        EXPECT_FALSE(URLOpener::isValidURL(url)) << url;
        EXPECT_FALSE(URLOpener::open(url)) << url;
    }
    for (const char* url : {"http://x", "mailto:a@b.test", "x-game+v1.2:go", "tel:123"})
        EXPECT_TRUE(URLOpener::isValidURL(url)) << url;
    // The opener has run once, for a last URL of the test's own; an opener started for a refused one would
    // have started before it.
    const std::string last = "https://example.test/last";
    ASSERT_TRUE(URLOpener::open(last));
    EXPECT_EQ(waitForOutput(), "1\n" + last + "\n");
    std::ifstream in(runs);
    std::stringstream lines;
    lines << in.rdbuf();
    EXPECT_EQ(lines.str(), last + "\n");
}

TEST_F(URLOpenerTest, NoOpenerMeansFalse) {
    URLOpener::setProgram(dir.path() + "/missing-opener");
    EXPECT_FALSE(URLOpener::open("https://example.test/"));
    URLOpener::setProgram("no-such-opener-program-on-path");
    EXPECT_FALSE(URLOpener::open("https://example.test/"));
    // A file that is there but cannot be run is no opener either.
    const std::string plain = dir.path() + "/plain";
    std::ofstream(plain) << "text";
    URLOpener::setProgram(plain);
    EXPECT_FALSE(URLOpener::open("https://example.test/"));
}

TEST(URLOpenerLookupTest, ProgramNamesAreFoundOnThePath) {
    EXPECT_EQ(URLOpener::resolveProgram("sh").empty(), false);
    EXPECT_EQ(URLOpener::resolveProgram("").empty(), true);
    EXPECT_EQ(URLOpener::resolveProgram("/bin/sh"), "/bin/sh");
}

} // namespace
