#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <thread>
#include <chrono>
#include <functional>

#include "ExtensionTestSupport.h"
#include "kit/LogCapture.h"
#include "kit/ScratchMount.h"
#include "device/FileUtils.h"
#include "extensions/assets-manager/AssetsManagerEx.h"
#include "extensions/assets-manager/EventAssetsManagerEx.h"
#include "extensions/assets-manager/EventListenerAssetsManagerEx.h"
#include "net/NetTestSupport.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/Json.h"
#include "runtime/Scheduler.h"

extern char** environ;

using talvik2d::extension::AssetsManagerEx;
using talvik2d::extension::EventAssetsManagerEx;
using talvik2d::extension::EventListenerAssetsManagerEx;
using State = AssetsManagerEx::State;
using talvik2d::JsonValue;
using talvik2d::parseJson;

namespace {

const char* codeName(EventAssetsManagerEx::EventCode code) {
    static const char* names[] = {"LOCAL_MANIFEST_MISSING",
                                  "MANIFEST_DOWNLOAD_FAILED",
                                  "MANIFEST_PARSE_FAILED",
                                  "UPDATE_AVAILABLE",
                                  "NO_UPDATE_NEEDED",
                                  "PROGRESS",
                                  "ASSET_DOWNLOADED",
                                  "ASSET_DOWNLOAD_FAILED",
                                  "UPDATE_COMPLETED",
                                  "UPDATE_FAILED",
                                  "UNZIP_FAILED"};
    return names[static_cast<int>(code)];
}

struct Asset {
    Asset(std::string k, std::string b, std::string p = "", bool c = false)
        : key(std::move(k)), bytes(std::move(b)), path(std::move(p)), compressed(c) {}
    std::string key;
    std::string bytes;
    std::string path; // defaults to the key
    bool compressed = false;
    std::string md5;   // defaults to the bytes' digest
    long long size = -1; // the manifest's "size", when given
};

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A manifest's text.
std::string manifestText(const std::string& version, const std::string& packageUrl, const std::string& manifestUrl,
                         const std::string& versionUrl, const std::vector<Asset>& assets,
                         const std::vector<std::string>& searchPaths = {}) {
    std::ostringstream out;
    out << "{\"version\":" << quoted(version) << ",\"packageUrl\":" << quoted(packageUrl)
        << ",\"remoteManifestUrl\":" << quoted(manifestUrl) << ",\"remoteVersionUrl\":" << quoted(versionUrl)
        << ",\"assets\":{";
    for (size_t i = 0; i < assets.size(); ++i) {
        const Asset& a = assets[i];
        out << (i ? "," : "") << quoted(a.key)
            << ":{\"md5\":" << quoted(a.md5.empty() ? exttest::md5Of(a.bytes) : a.md5)
            << ",\"path\":" << quoted(a.path.empty() ? a.key : a.path) << (a.compressed ? ",\"compressed\":true" : "");
        if (a.size >= 0) out << ",\"size\":" << a.size;
        out << "}";
    }
    out << "},\"searchPaths\":[";
    for (size_t i = 0; i < searchPaths.size(); ++i) out << (i ? "," : "") << quoted(searchPaths[i]);
    out << "]}";
    return out.str();
}

// The peer that serves every test's update files, and the records of one test's manager.
class AssetsManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        serveRoot = exttest::freshDir("served");
        peer = new nettest::PeerProcess("http_peer.py", {"--root", serveRoot});
    }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override {
        ASSERT_GT(peer->port(), 0);
        // Headless: no view enables the dispatcher, as a game's start does.
        talvik2d::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        files = talvik2d::FileUtils::getInstance();
        searchPathsBefore = files->getSearchPaths();
        name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        work = exttest::freshDir("work-" + name);
        store = work + "store/";
        std::filesystem::remove_all(serveRoot + name);
        setFaults("{}");
        AssetsManagerEx::setDefaultSettings(AssetsManagerEx::Settings());
    }
    void TearDown() override {
        dropManager();
        eventHook = nullptr;
        files->setSearchPaths(searchPathsBefore);
        AssetsManagerEx::setDefaultSettings(AssetsManagerEx::Settings());
    }

    std::string url(const std::string& path) const { return peer->url("/files/" + name + "/" + path); }
    std::string served(const std::string& path) const { return serveRoot + name + "/" + path; }

    // The bundled manifest (version 1.0 by default) and the server's version file, manifest and assets.
    void bundle(const std::vector<Asset>& assets, const std::string& version = "1.0", bool versionFile = true) {
        localManifest = work + "bundle/project.manifest";
        exttest::writeFile(localManifest, manifestText(version, url("pkg/"), url("project.manifest"),
                                                       versionFile ? url("version.manifest") : "", assets));
    }
    void publish(const std::string& version, const std::vector<Asset>& assets,
                 const std::vector<std::string>& searchPaths = {}) {
        exttest::writeFile(served("version.manifest"), "{\"version\":" + quoted(version) + ",\"remoteManifestUrl\":" +
                                                           quoted(url("project.manifest")) + "}");
        exttest::writeFile(served("project.manifest"), manifestText(version, url("pkg"), url("project.manifest"),
                                                                    url("version.manifest"), assets, searchPaths));
        for (const Asset& a : assets)
            if (!a.bytes.empty()) exttest::writeFile(served("pkg/" + (a.path.empty() ? a.key : a.path)), a.bytes);
    }
    // Faults by served path below this test's folder.
    void setFaults(const std::string& jsonByPath) {
        std::string text = jsonByPath;
        if (text != "{}") {
            // Keys are given relative to the test's folder.
            std::string out;
            size_t at = 0;
            for (size_t q = text.find("\"@"); q != std::string::npos; q = text.find("\"@", at)) {
                out += text.substr(at, q - at) + "\"" + name + "/";
                at = q + 2;
            }
            text = out + text.substr(at);
        }
        exttest::writeFile(serveRoot + "_faults.json", text);
    }
    // The GET requests for this test's files since the last call, as "path range".
    std::vector<std::string> takeRequests() {
        std::vector<std::string> out;
        std::istringstream in(exttest::readFile(serveRoot + "_requests.log"));
        std::string method, path, range;
        size_t line = 0;
        while (in >> method >> path >> range) {
            if (line++ < requestsSeen || method != "GET" || path.compare(0, name.size() + 1, name + "/") != 0) continue;
            out.push_back(path.substr(name.size() + 1) + (range == "-" ? "" : " " + range));
        }
        requestsSeen = line;
        return out;
    }
    void skipRequests() { takeRequests(); }
    // takeRequests of the assets alone (the package's files).
    std::vector<std::string> takeAssetRequests() {
        std::vector<std::string> out;
        for (const std::string& r : takeRequests())
            if (r.compare(0, 4, "pkg/") == 0) out.push_back(r);
        return out;
    }
    bool askedFor(const std::vector<std::string>& paths, size_t since) const;
    // A fresh storage holding version 2.0 (stored, with its cached manifest) while the server publishes version 3.0;
    // what the storage holds then, by path.
    std::map<std::string, std::string> storeAndPublish(const std::vector<Asset>& stored,
                                                       const std::vector<Asset>& published);
    size_t requestLogSize() const { return exttest::readFile(serveRoot + "_requests.log").size(); }

    AssetsManagerEx* makeManager() {
        dropManager();
        manager = new AssetsManagerEx(localManifest, store);
        listener = EventListenerAssetsManagerEx::create(manager, [this](EventAssetsManagerEx* event) {
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->getAssetsManagerEx(), manager);
            std::string text = codeName(event->getEventCode());
            if (!event->getAssetId().empty()) text += ":" + event->getAssetId();
            events.push_back(text);
            messages.push_back(event->getMessage());
            percents.push_back(event->getPercentByFile());
            if (eventHook) eventHook(text);
        });
        talvik2d::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        return manager;
    }
    // Holds a worker of the shared pool until the promise given back is kept (or a minute passes), so that what the
    // manager hands that worker waits behind it.
    static std::promise<void> holdWorker(talvik2d::AsyncTaskPool::TaskKind kind) {
        std::promise<void> go;
        std::shared_future<void> gone = go.get_future().share();
        talvik2d::AsyncTaskPool* pool = talvik2d::AsyncTaskPool::getInstance();
        EXPECT_NE(pool, nullptr);
        if (pool) pool->enqueue(kind, nullptr, nullptr, [gone] { gone.wait_for(std::chrono::seconds(60)); });
        return go;
    }

    void dropManager() {
        if (listener) talvik2d::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener = nullptr;
        if (manager) manager->release();
        manager = nullptr;
        talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    // Pumps the frame loop until the manager sends one of the events that end a step.
    bool waitForEnd(int timeoutMs = 15000) {
        const size_t from = events.size();
        return nettest::pumpUntil(
            [&] {
                for (size_t i = from; i < events.size(); ++i) {
                    const std::string code = events[i].substr(0, events[i].find(':'));
                    // A check ends at its answer; an update goes on past it.
                    if (code == "UPDATE_AVAILABLE") {
                        if (manager && manager->getState() == State::UPDATE_NEEDED) return true;
                    } else if (code != "PROGRESS" && code != "ASSET_DOWNLOADED" && code != "ASSET_DOWNLOAD_FAILED") {
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
    }
    // The events without byte progress (whose count depends on the transfer's pieces).
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.compare(0, 9, "PROGRESS:") != 0) out.push_back(e);
        return out;
    }
    bool said(const std::string& message) const {
        for (const std::string& m : messages)
            if (m == message) return true;
        return false;
    }
    bool hasEvent(const std::string& text) const {
        for (const std::string& e : events)
            if (e == text) return true;
        return false;
    }

    static std::string serveRoot;
    static nettest::PeerProcess* peer;
    talvik2d::FileUtils* files = nullptr;
    std::vector<std::string> searchPathsBefore;
    std::string name, work, store, localManifest;
    AssetsManagerEx* manager = nullptr;
    EventListenerAssetsManagerEx* listener = nullptr;
    std::vector<std::string> events, messages;
    std::vector<float> percents;
    // Called with each event as it is heard, on the game's thread.
    std::function<void(const std::string&)> eventHook;
    size_t requestsSeen = 0;
};

std::string AssetsManagerTest::serveRoot;
nettest::PeerProcess* AssetsManagerTest::peer = nullptr;

const std::vector<Asset> kOld = {{"a.txt", "old a"}, {"keep.txt", "kept"}, {"gone.txt", "gone"}};
const std::vector<Asset> kNew = {{"a.txt", "new a"}, {"keep.txt", "kept"}, {"dir/b.txt", "new b"}};

TEST_F(AssetsManagerTest, CheckThenUpdateInstallsTheNewVersion) {
    bundle(kOld);
    exttest::writeFile(store + "gone.txt", "gone");
    publish("2.0", kNew, {"extra"});
    makeManager();
    EXPECT_EQ(manager->getStoragePath(), store);
    manager->checkUpdate();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps(), (std::vector<std::string>{"UPDATE_AVAILABLE"}));
    EXPECT_EQ(manager->getState(), State::UPDATE_NEEDED);
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"version.manifest"}));

    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    std::vector<std::string> got = steps();
    ASSERT_EQ(got.size(), 7u) << ::testing::PrintToString(events);
    // The two downloads end in either order.
    if (got[3] > got[5]) std::swap(got[3], got[5]);
    EXPECT_EQ(got, (std::vector<std::string>{"UPDATE_AVAILABLE", "PROGRESS", "PROGRESS", "ASSET_DOWNLOADED:a.txt",
                                             "PROGRESS", "ASSET_DOWNLOADED:dir/b.txt", "UPDATE_COMPLETED"}));
    EXPECT_TRUE(said("Start to update 2 files from remote package."));
    EXPECT_EQ(manager->getState(), State::UP_TO_DATE);
    EXPECT_EQ(manager->getRemoteManifest(), nullptr);
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    EXPECT_FLOAT_EQ(percents.back(), 100.f);
    EXPECT_EQ(exttest::readFile(store + "a.txt"), "new a");
    EXPECT_EQ(exttest::readFile(store + "dir/b.txt"), "new b");
    EXPECT_FALSE(exttest::exists(store + "gone.txt"));
    EXPECT_TRUE(exttest::exists(store + "project.manifest"));
    EXPECT_FALSE(exttest::exists(store + "project.manifest.temp"));
    EXPECT_FALSE(exttest::exists(store + ".update-staging"));
    // The new files are found first.
    EXPECT_EQ(files->getSearchPaths()[0], store + "extra/");
    EXPECT_EQ(files->getSearchPaths()[1], store);
    files->purgeCachedEntries();
    EXPECT_EQ(files->getStringFromFile("a.txt"), "new a");

    // One update per manager; a new manager starts from the installed version.
    events.clear();
    manager->checkUpdate();
    EXPECT_EQ(steps(), (std::vector<std::string>{"NO_UPDATE_NEEDED"}));
    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    manager->checkUpdate();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "NO_UPDATE_NEEDED");
}

TEST_F(AssetsManagerTest, StateTableRows) {
    struct Row {
        const char* what;
        bool versionFile;
        std::string remoteVersion;
        const char* faults;
        bool garbageManifest;
        std::vector<std::string> events;
        State state;
    } rows[] = {
        {"same version", true, "1.0", "{}", false, {"NO_UPDATE_NEEDED"}, State::UP_TO_DATE},
        {"no version file", false, "2.0", "{}", false, {"UPDATE_AVAILABLE"}, State::UPDATE_NEEDED},
        {"version file fails",
         true,
         "2.0",
         R"({"@version.manifest":{"status":404}})",
         false,
         {"UPDATE_AVAILABLE"},
         State::UPDATE_NEEDED},
        {"manifest fails",
         true,
         "2.0",
         R"({"@version.manifest":{"status":404},"@project.manifest":{"status":500}})",
         false,
         {"MANIFEST_DOWNLOAD_FAILED:@manifest"},
         State::NOT_CHECKED},
        {"manifest unreadable", false, "2.0", "{}", true, {"MANIFEST_PARSE_FAILED"}, State::NOT_CHECKED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(work);
        bundle(kOld, "1.0", row.versionFile);
        publish(row.remoteVersion, kNew);
        if (row.garbageManifest) exttest::writeFile(served("project.manifest"), "{garbage");
        setFaults(row.faults);
        makeManager();
        events.clear();
        manager->checkUpdate();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps(), row.events);
        EXPECT_EQ(manager->getState(), row.state);
    }
    // Without a manifest URL the manifest step fails at once.
    exttest::writeFile(localManifest, manifestText("1.0", "", "", "", kOld));
    makeManager();
    events.clear();
    manager->update();
    EXPECT_EQ(steps(), (std::vector<std::string>{"MANIFEST_DOWNLOAD_FAILED"}));
    // A missing bundled manifest answers every call.
    localManifest = work + "none.manifest";
    makeManager();
    events.clear();
    manager->checkUpdate();
    manager->update();
    manager->downloadFailedAssets();
    EXPECT_EQ(steps(), (std::vector<std::string>{"LOCAL_MANIFEST_MISSING", "LOCAL_MANIFEST_MISSING"}));
}

TEST_F(AssetsManagerTest, FailedAssetIsFetchedAgainAloneAndTheOldVersionStays) {
    bundle(kOld);
    exttest::writeFile(store + "a.txt", "old a");
    publish("2.0", kNew);
    setFaults(R"({"@pkg/dir/b.txt":{"status":500,"times":1}})");
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_FAILED");
    EXPECT_TRUE(hasEvent("ASSET_DOWNLOAD_FAILED:dir/b.txt"));
    EXPECT_TRUE(hasEvent("ASSET_DOWNLOADED:a.txt"));
    EXPECT_EQ(manager->getState(), State::FAILED);
    // Nothing of the new version is visible yet.
    EXPECT_EQ(exttest::readFile(store + "a.txt"), "old a");
    EXPECT_FALSE(exttest::exists(store + "project.manifest"));
    const std::string temp = exttest::readFile(store + "project.manifest.temp");
    auto* saved = new talvik2d::extension::Manifest(store + "project.manifest.temp");
    EXPECT_EQ(saved->getAsset("a.txt")->state, 2) << temp;
    EXPECT_NE(saved->getAsset("dir/b.txt")->state, 2);
    saved->release();

    skipRequests();
    events.clear();
    manager->update(); // does not restart a failed batch
    EXPECT_TRUE(events.empty());
    manager->downloadFailedAssets();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps(), (std::vector<std::string>{"PROGRESS", "ASSET_DOWNLOADED:dir/b.txt", "UPDATE_COMPLETED"}));
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"pkg/dir/b.txt"}));
    EXPECT_EQ(exttest::readFile(store + "a.txt"), "new a");
    EXPECT_EQ(exttest::readFile(store + "dir/b.txt"), "new b");
}

TEST_F(AssetsManagerTest, BytesThatDoNotMatchTheDigestAreNeverKept) {
    bundle(kOld);
    std::vector<Asset> assets = kNew;
    assets.push_back({"upper.txt", "case"});
    assets.back().md5 = exttest::md5Of("case");
    for (char& c : assets.back().md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    publish("2.0", assets);
    setFaults(R"({"@pkg/a.txt":{"flip":true,"times":1}})");
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_FAILED");
    EXPECT_TRUE(hasEvent("ASSET_DOWNLOAD_FAILED:a.txt"));
    EXPECT_TRUE(hasEvent("ASSET_DOWNLOADED:upper.txt"));
    bool said = false;
    for (const std::string& m : messages) said |= m.find("does not match its md5") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_FALSE(exttest::exists(store + ".update-staging/a.txt"));
    EXPECT_FALSE(exttest::exists(store + ".update-staging/a.txt.tmp"));
    manager->downloadFailedAssets();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED");
    EXPECT_EQ(exttest::readFile(store + "a.txt"), "new a");
}

TEST_F(AssetsManagerTest, AssetsWithoutADigestNeedTheSetting) {
    bundle(kOld);
    std::vector<Asset> assets = {{"a.txt", "new a"}};
    assets[0].md5 = "not-a-digest";
    publish("2.0", assets);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_FAILED");
    EXPECT_FALSE(exttest::exists(store + "a.txt"));

    AssetsManagerEx::Settings settings;
    settings.allowUnverifiedAssets = true;
    AssetsManagerEx::setDefaultSettings(settings);
    std::filesystem::remove_all(store);
    makeManager();
    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED");
    EXPECT_EQ(exttest::readFile(store + "a.txt"), "new a");
}

TEST_F(AssetsManagerTest, HostilePathsStayInsideTheStorage) {
    bundle(kOld);
    std::vector<Asset> assets = kNew;
    for (const char* path : {"../up.txt", "a\\..\\..\\back.txt", "/tmp/abs-asset.txt", "project.manifest", "x.tmp"})
        assets.push_back({std::string("hostile-") + path, "evil", path});
    publish("2.0", assets, {"../outside", "/etc"});
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(events);
    EXPECT_FALSE(exttest::exists(work + "up.txt"));
    EXPECT_FALSE(exttest::exists(work + "back.txt"));
    EXPECT_FALSE(exttest::exists("/tmp/abs-asset.txt"));
    EXPECT_FALSE(exttest::exists(store + "x.tmp"));
    EXPECT_EQ(exttest::readFile(store + "a.txt"), "new a");
    for (const std::string& path : files->getSearchPaths()) {
        EXPECT_EQ(path.find(".."), std::string::npos) << path;
        EXPECT_NE(path, "/etc/");
    }
    // The cached manifest is the published one, not an asset's bytes.
    auto* cached = new talvik2d::extension::Manifest(store + "project.manifest");
    EXPECT_EQ(cached->getVersion(), "2.0");
    cached->release();
}

TEST_F(AssetsManagerTest, CachedManifestIsChosenByByteOrder) {
    struct Row {
        const char* bundled;
        const char* cached;
        const char* used;
        bool wiped;
    } rows[] = {{"1.10", "1.9", "1.9", false}, {"2.0", "1.9", "2.0", true}, {"1.9", "1.9", "1.9", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bundled);
        std::filesystem::remove_all(store);
        bundle(kOld, row.bundled);
        exttest::writeFile(store + "project.manifest", manifestText(row.cached, "", "", "", kOld));
        exttest::writeFile(store + "a.txt", "downloaded");
        exttest::writeFile(store + "mine.txt", "the game's");
        makeManager();
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), row.used);
        // What the stored manifest lists goes with it; the game's own file stays.
        EXPECT_EQ(exttest::exists(store + "a.txt"), !row.wiped);
        EXPECT_EQ(exttest::exists(store + "project.manifest"), !row.wiped);
        EXPECT_EQ(exttest::readFile(store + "mine.txt"), "the game's");
        EXPECT_TRUE(exttest::exists(store));
    }
    // An unreadable cached manifest is removed and the bundled one used.
    exttest::writeFile(store + "project.manifest", "{broken");
    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.9");
    EXPECT_FALSE(exttest::exists(store + "project.manifest"));
}

// A transfer cut short fails its asset and leaves no partial file; the next update fetches only what is missing.
// A partial file a killed run left is resumed from where it ends.
TEST_F(AssetsManagerTest, InterruptedDownloadResumesWithWhatIsMissing) {
    bundle(kOld);
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 31 + 7) % 253);
    std::vector<Asset> assets = {{"a.txt", "new a"}, {"big.bin", big}};
    publish("2.0", assets);
    setFaults(R"({"@pkg/big.bin":{"cut":100000,"times":1}})");
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(steps().back(), "UPDATE_FAILED");
    EXPECT_FALSE(exttest::exists(store + ".update-staging/big.bin.tmp"));
    skipRequests();

    // A later start resumes: only the cut file is fetched again.
    makeManager();
    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(events);
    EXPECT_TRUE(said("Resuming from previous unfinished update, 1 files remains to be finished."));
    std::vector<std::string> requests = takeRequests();
    EXPECT_EQ(requests.size(), 3u) << ::testing::PrintToString(requests);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), "pkg/big.bin");
    EXPECT_EQ(exttest::readFile(store + "big.bin"), big);

    // As a run killed during the transfer leaves it: the resume manifest and the first bytes of the file.
    std::filesystem::remove_all(store);
    exttest::writeFile(store + "project.manifest.temp",
                       manifestText("2.0", url("pkg"), url("project.manifest"), url("version.manifest"), assets));
    exttest::writeFile(store + ".update-staging/a.txt", "new a");
    exttest::writeFile(store + ".update-staging/big.bin.tmp", big.substr(0, 100000));
    makeManager();
    events.clear();
    messages.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(events);
    EXPECT_TRUE(said("Resuming from previous unfinished update, 1 files remains to be finished."));
    requests = takeRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), "pkg/big.bin bytes=100000-") << ::testing::PrintToString(requests);
    EXPECT_EQ(exttest::readFile(store + "big.bin"), big);
}

// A hard link to a file of the user's at an asset's partial name, as a failed run leaves it, with the user's file
// shorter or longer than the asset: the resumed update starts the asset over in a file of its own and installs it,
// and the user's file keeps its bytes.
TEST_F(AssetsManagerTest, AHardLinkAtAPartialFileIsNeverWrittenThrough) {
    bundle(kOld);
    std::string body(1200, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 13 + 5) % 251);
    const std::vector<Asset> assets = {{"a.txt", "new a"}, {"lvl/x1.txt", body}};
    publish("2.0", assets);
    const std::string outside = exttest::freshDir("partial-hard-links");
    for (const size_t size : {size_t(93), size_t(5000)}) {
        SCOPED_TRACE(size);
        std::filesystem::remove_all(store);
        exttest::writeFile(store + "project.manifest.temp",
                           manifestText("2.0", url("pkg"), url("project.manifest"), url("version.manifest"), assets));
        exttest::writeFile(store + ".update-staging/a.txt", "new a");
        std::filesystem::create_directories(store + ".update-staging/lvl");
        const std::string users = outside + "users-" + std::to_string(size);
        const std::string usersBytes = std::string(size, 'u');
        exttest::writeFile(users, usersBytes);
        ASSERT_EQ(::link(users.c_str(), (store + ".update-staging/lvl/x1.txt.tmp").c_str()), 0);
        makeManager();
        events.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(events);
        const std::string after = exttest::readFile(users);
        EXPECT_TRUE(after == usersBytes) << "the user's file holds " << after.size() << " bytes";
        EXPECT_TRUE(exttest::readFile(store + "lvl/x1.txt") == body) << "the asset is not what was published";
        struct stat status;
        ASSERT_EQ(::stat(users.c_str(), &status), 0);
        EXPECT_EQ(status.st_nlink, 1u) << "the user's file is still linked below the storage";
    }
}

std::map<std::string, std::string> filesUnder(const std::string& folder);

// Every file under the storage but the manager's records: what a later attempt resumes from (the staging folder,
// the resume manifest) and the version file the check fetched.
std::map<std::string, std::string> installedFiles(const std::string& store) {
    std::map<std::string, std::string> files = filesUnder(store);
    for (auto it = files.begin(); it != files.end();) {
        if (it->first == "project.manifest.temp" || it->first == "version.manifest" ||
            it->first.compare(0, 16, ".update-staging/") == 0)
            it = files.erase(it);
        else
            ++it;
    }
    return files;
}

// A server that answers a small asset with hundreds of megabytes has its transfer stopped at the asset's bound:
// the size the manifest gives, or the setting's bound when it gives none. The asset fails, its partial file goes at
// once, and the storage stays as it was; the bytes handed to the connection stay near the bound, not the flood.
TEST_F(AssetsManagerTest, AnAssetPastItsBoundIsStoppedAndLeavesNothing) {
    const long long flood = 300ll << 20;
    struct Row {
        const char* what;
        long long size; // the manifest's "size" of the flooded asset
        bool declared;  // the flood's length is declared
        uint64_t setting;
        const char* message;
    } rows[] = {
        {"the manifest's size, no length declared", 60, false, AssetsManagerEx::Settings().maxAssetBytes,
         "Download larger than 60 bytes"},
        {"the manifest's size, the flood's length declared", 60, true, AssetsManagerEx::Settings().maxAssetBytes,
         "Download larger than 60 bytes"},
        {"no size given: the setting's bound", -1, false, 1 << 20, "Download larger than 1048576 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(work);
        std::filesystem::remove(serveRoot + "_sent.log");
        AssetsManagerEx::Settings settings;
        settings.maxAssetBytes = row.setting;
        AssetsManagerEx::setDefaultSettings(settings);
        bundle(kOld);
        for (const Asset& a : kOld) exttest::writeFile(store + a.key, a.bytes);
        const std::map<std::string, std::string> before = installedFiles(store);
        std::vector<Asset> assets = {{"a.txt", "new a"}, {"big.bin", std::string(60, 'b')}};
        assets[0].size = 5;
        assets[1].size = row.size;
        publish("2.0", assets);
        setFaults(std::string(R"({"@pkg/big.bin":{"flood":)") + std::to_string(flood) +
                  (row.declared ? "}}" : R"(,"nolength":true}})"));
        makeManager();
        events.clear();
        messages.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
        EXPECT_TRUE(hasEvent("ASSET_DOWNLOADED:a.txt"));
        EXPECT_TRUE(hasEvent("ASSET_DOWNLOAD_FAILED:big.bin"));
        EXPECT_TRUE(said(row.message)) << ::testing::PrintToString(messages);
        long long sent = -1;
        ASSERT_TRUE(nettest::waitFor([&] {
            std::istringstream in(exttest::readFile(serveRoot + "_sent.log"));
            std::string path;
            long long bytes = 0;
            while (in >> path >> bytes)
                if (path == name + "/pkg/big.bin") sent = bytes;
            return sent >= 0;
        }, 30000));
        // What the socket buffers take beyond the bound, not the flood.
        EXPECT_LT(sent, 64ll << 20);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(store)) {
            const std::string path = entry.path().string();
            EXPECT_FALSE(path.size() > 4 && path.compare(path.size() - 4, 4, ".tmp") == 0) << path;
        }
        EXPECT_EQ(installedFiles(store), before);
        // Only the verified asset is kept for the next attempt.
        EXPECT_EQ(filesUnder(store + ".update-staging"), (std::map<std::string, std::string>{{"a.txt", "new a"}}));

        // The server mended, the failed asset alone is fetched again and the update completes.
        setFaults("{}");
        skipRequests();
        manager->downloadFailedAssets();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
        EXPECT_EQ(takeRequests(), (std::vector<std::string>{"pkg/big.bin"}));
        EXPECT_EQ(exttest::readFile(store + "big.bin"), std::string(60, 'b'));
        dropManager();
    }
}

TEST_F(AssetsManagerTest, StaleResumeBytesAreRefetched) {
    bundle(kOld);
    publish("2.0", kNew);
    // A previous run of the same version left wrong bytes marked done, and a stale partial file.
    exttest::writeFile(store + "project.manifest.temp",
                       manifestText("2.0", url("pkg"), url("project.manifest"), "", kNew));
    {
        auto* temp = new talvik2d::extension::Manifest(store + "project.manifest.temp");
        temp->markAssetState("a.txt", talvik2d::extension::Manifest::AssetState::DONE);
        temp->markAssetState("dir/b.txt", talvik2d::extension::Manifest::AssetState::DONE);
        temp->saveDocument(store + "project.manifest.temp");
        temp->release();
    }
    exttest::writeFile(store + ".update-staging/a.txt", "new a");     // good
    exttest::writeFile(store + ".update-staging/dir/b.txt", "not b"); // wrong bytes
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED");
    EXPECT_EQ(takeAssetRequests(), (std::vector<std::string>{"pkg/dir/b.txt"}));
    EXPECT_EQ(exttest::readFile(store + "dir/b.txt"), "new b");
    EXPECT_EQ(exttest::readFile(store + "a.txt"), "new a");
}

TEST_F(AssetsManagerTest, ArchivesUnpackBeforeTheInstall) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    bundle(kOld);
    std::vector<Asset> assets = {{"pack.zip", exttest::readFile(fixtures + "good.zip"), "res/pack.zip", true}};
    publish("2.0", assets);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED");
    EXPECT_EQ(exttest::readFile(store + "res/dir/a.txt"), "unpacked a\n");
    EXPECT_EQ(exttest::readFile(store + "res/top.txt"), "top\n");
    EXPECT_FALSE(exttest::exists(store + "res/pack.zip"));

    // A corrupt archive (its digest matches: the server made it so) fails the unpacking, keeps the old
    // version and can be fetched again.
    std::filesystem::remove_all(store);
    assets[0].bytes = exttest::readFile(fixtures + "bad-crc.zip");
    assets[0].md5.clear();
    publish("2.0", assets);
    makeManager();
    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UNZIP_FAILED");
    EXPECT_EQ(messages.back(), "Unable to decompress file " + store + ".update-staging/res/pack.zip");
    EXPECT_EQ(manager->getState(), State::FAILED);
    EXPECT_FALSE(exttest::exists(store + "project.manifest"));
    EXPECT_FALSE(exttest::exists(store + "res"));
    ASSERT_NE(manager->getRemoteManifest(), nullptr);
    // Fetched again, the same corrupt bytes fail again; nothing is installed.
    manager->downloadFailedAssets();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UNZIP_FAILED");
    EXPECT_FALSE(exttest::exists(store + "project.manifest"));
}

// What a run cut short while it wrote an entry left in the staging folder (a fresh file never renamed into
// place) is half a file of no asset: the install leaves it out, and it goes with the staging folder.
TEST_F(AssetsManagerTest, AFreshFileLeftInTheStagingFolderIsNeverInstalled) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    bundle(kOld);
    std::vector<Asset> assets = kNew;
    assets.push_back({"pack.zip", exttest::readFile(fixtures + "good.zip"), "res/pack.zip", true});
    publish("2.0", assets);
    // A first run that fails keeps its staging folder for the run that goes on from it.
    setFaults(R"({"@pkg/dir/b.txt":{"status":500,"times":1}})");
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(steps().back(), "UPDATE_FAILED");
    const std::vector<std::string> strays = {".update-staging/res/dir/.a.txt.new-0a1b2c",
                                             ".update-staging/.top.txt.new-uv0123"};
    for (const std::string& stray : strays) {
        std::filesystem::create_directories(std::filesystem::path(store + stray).parent_path());
        exttest::writeFile(store + stray, "half an entry");
    }
    events.clear();
    manager->downloadFailedAssets();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED");
    EXPECT_EQ(exttest::readFile(store + "dir/b.txt"), "new b");
    EXPECT_EQ(exttest::readFile(store + "res/dir/a.txt"), "unpacked a\n");
    for (const std::string& stray : strays) {
        const std::string installed = store + stray.substr(std::string(".update-staging/").size());
        EXPECT_FALSE(exttest::exists(installed)) << installed;
        EXPECT_FALSE(exttest::exists(store + stray)) << stray;
    }
}

// An unpacking whose completion is dropped unrun (the unpacking tasks stopped while it waited, or the game ended
// after it had unpacked) lets go of the manager it held, and nothing of it runs later: no frame installs it.
TEST_F(AssetsManagerTest, AnUnpackingDroppedUnrunLetsGoOfTheManager) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    using Kind = talvik2d::AsyncTaskPool::TaskKind;
    for (const bool gameEnds : {false, true}) {
        SCOPED_TRACE(gameEnds ? "the game ended" : "the tasks stopped");
        std::filesystem::remove_all(work);
        bundle(kOld);
        publish("2.0", {{"pack.zip", exttest::readFile(fixtures + "good.zip"), "res/pack.zip", true}});
        makeManager();
        talvik2d::AsyncTaskPool* pool = talvik2d::AsyncTaskPool::getInstance();
        ASSERT_NE(pool, nullptr);
        // Holds the unpacking worker, so that the manager's unpacking waits behind it: the frames that bring the
        // state to unpacking cannot also run its completion (a small archive unpacks within one frame).
        std::promise<void> go = holdWorker(Kind::UNPACKING);
        manager->update();
        ASSERT_TRUE(nettest::pumpUntil([&] { return manager->getState() == State::UNZIPPING; }));
        if (gameEnds) {
            // Unpacked, and the completion handed to the game's scheduler; then the game ends before a frame.
            go.set_value();
            talvik2d::Scheduler* scheduler = talvik2d::Director::getInstance()->getScheduler();
            ASSERT_TRUE(nettest::waitFor([&] {
                return !exttest::exists(store + ".update-staging/res/pack.zip") && scheduler->postedFunctionCount() > 0;
            }));
            talvik2d::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
            listener = nullptr; // gone with the game's dispatcher
            nettest::endCurrentDirector();
            talvik2d::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        } else {
            pool->stopTasks(Kind::UNPACKING);
            go.set_value();
        }
        talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(manager->getReferenceCount(), 1u) << "the test's own reference only";

        // A later completion of the unpacking worker runs; the dropped one never comes.
        bool later = false;
        talvik2d::AsyncTaskPool::getInstance()->enqueue(
            Kind::UNPACKING, [&later](void*) { later = true; }, nullptr, [] {});
        ASSERT_TRUE(nettest::pumpUntil([&] { return later; }));
        EXPECT_EQ(manager->getState(), State::UNZIPPING);
        EXPECT_FALSE(hasEvent("UPDATE_COMPLETED"));
        EXPECT_FALSE(exttest::exists(store + "res/top.txt"));
        EXPECT_FALSE(exttest::exists(store + "project.manifest"));
        dropManager();
    }
}

// An archive replaced while it waits for its unpacking (a link to an outside archive, a folder, or its folder a
// link to an outside one) is neither read nor taken for one already unpacked: the unpacking fails, the link goes as a link, the outside archive stays,
// nothing is installed, and the archive fetched again installs.
TEST_F(AssetsManagerTest, AnArchiveReplacedBeforeItsUnpackingFailsIt) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    using Kind = talvik2d::AsyncTaskPool::TaskKind;
    enum class Put { LINK, FOLDER, FOLDER_LINK };
    for (const Put put : {Put::LINK, Put::FOLDER, Put::FOLDER_LINK}) {
        SCOPED_TRACE(put == Put::LINK     ? "a link to an outside archive"
                     : put == Put::FOLDER ? "a folder"
                                          : "the archive's folder a link to an outside one");
        std::filesystem::remove_all(work);
        bundle(kOld);
        publish("2.0", {{"pack.zip", exttest::readFile(fixtures + "good.zip"), "res/pack.zip", true}});
        const std::string outside = work + "outside/";
        exttest::writeFile(outside + "other.zip", exttest::readFile(fixtures + "good.zip"));
        exttest::writeFile(outside + "res/pack.zip", exttest::readFile(fixtures + "good.zip"));
        const std::map<std::string, std::string> outsideBefore = filesUnder(outside);
        makeManager();
        // Holds the unpacking worker until the archive has been replaced.
        std::promise<void> go = holdWorker(Kind::UNPACKING);
        events.clear();
        manager->update();
        ASSERT_TRUE(nettest::pumpUntil([&] { return manager->getState() == State::UNZIPPING; }));
        const std::string staged = store + ".update-staging/res/pack.zip";
        const std::string stagedFolder = store + ".update-staging/res";
        if (put == Put::FOLDER_LINK) {
            std::filesystem::rename(stagedFolder, work + "moved");
            ASSERT_EQ(::symlink((outside + "res").c_str(), stagedFolder.c_str()), 0);
        } else {
            ASSERT_TRUE(std::filesystem::remove(staged));
            if (put == Put::LINK)
                ASSERT_EQ(::symlink((outside + "other.zip").c_str(), staged.c_str()), 0);
            else
                std::filesystem::create_directory(staged);
        }
        go.set_value();
        ASSERT_TRUE(waitForEnd());

        EXPECT_EQ(steps().back(), "UNZIP_FAILED") << ::testing::PrintToString(events);
        EXPECT_FALSE(std::filesystem::is_symlink(staged));
        EXPECT_FALSE(std::filesystem::is_symlink(stagedFolder));
        EXPECT_EQ(filesUnder(outside), outsideBefore);
        EXPECT_FALSE(exttest::exists(store + "res/top.txt"));
        EXPECT_FALSE(exttest::exists(store + "project.manifest"));

        manager->downloadFailedAssets();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
        EXPECT_EQ(exttest::readFile(store + "res/top.txt"), "top\n");
        EXPECT_EQ(filesUnder(outside), outsideBefore);
        dropManager();
    }
}

// A large manifest is read, diffed and planned on a worker, and a resumed run's staged files are checked there
// too: while that worker is held, the game's frames go on and the update waits, and once it is let go the
// update goes on as it would have.
TEST_F(AssetsManagerTest, ALargeManifestIsReadAndPlannedOffTheGamesThread) {
    using Kind = talvik2d::AsyncTaskPool::TaskKind;
    // 20,000 assets of which one changes: only the changed one is served.
    std::vector<Asset> older, newer;
    for (int i = 0; i < 20000; ++i) {
        Asset asset("f/" + std::to_string(i) + ".txt", "");
        asset.md5 = exttest::md5Of("asset " + std::to_string(i));
        older.push_back(asset);
    }
    newer = older;
    newer[7].md5.clear();
    newer[7].bytes = "changed";
    for (const bool resumed : {false, true}) {
        SCOPED_TRACE(resumed ? "a resumed run" : "a fresh run");
        std::filesystem::remove_all(work);
        bundle(older);
        publish("2.0", newer);
        if (resumed) {
            // As a run killed after the changed file's download leaves it.
            exttest::writeFile(store + "project.manifest.temp", manifestText("2.0", url("pkg"), url("project.manifest"),
                                                                             url("version.manifest"), newer));
            exttest::writeFile(store + ".update-staging/f/7.txt", "changed");
        }
        makeManager();
        std::promise<void> go = holdWorker(Kind::GENERAL);
        manager->update();
        // The manifest has arrived when its reading waits; read on the game's thread, the update went on at once.
        ASSERT_TRUE(nettest::pumpUntil([&] {
            return manager->getState() == State::MANIFEST_DOWNLOADED || manager->getState() == State::UPDATING ||
                   manager->getState() == State::FAILED || manager->getState() == State::UP_TO_DATE;
        }));
        EXPECT_EQ(manager->getState(), State::MANIFEST_DOWNLOADED);
        skipRequests();
        // A frame callback keeps running for a second of the clock, and the update still waits for the worker.
        talvik2d::Scheduler* scheduler = talvik2d::Director::getInstance()->getScheduler();
        const auto started = std::chrono::steady_clock::now();
        auto lastFrame = started;
        scheduler->schedule([&](float) { lastFrame = std::chrono::steady_clock::now(); }, this, 0, false,
                            "frames-go-on");
        EXPECT_TRUE(nettest::pumpUntil([&] { return lastFrame - started >= std::chrono::seconds(1); }, 20000));
        scheduler->unschedule("frames-go-on", this);
        EXPECT_EQ(manager->getState(), State::MANIFEST_DOWNLOADED);
        EXPECT_FALSE(hasEvent("UPDATE_COMPLETED"));
        EXPECT_TRUE(takeRequests().empty());

        go.set_value();
        ASSERT_TRUE(waitForEnd(60000));
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(events);
        EXPECT_TRUE(said(resumed ? "Resuming from previous unfinished update, 0 files remains to be finished."
                                 : "Start to update 1 files from remote package."));
        EXPECT_EQ(takeRequests(), resumed ? std::vector<std::string>{} : std::vector<std::string>{"pkg/f/7.txt"});
        EXPECT_EQ(exttest::readFile(store + "f/7.txt"), "changed");
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
        events.clear();
        messages.clear();
        dropManager();
    }
}

// The resume manifest is saved about once a second (here after every asset) from the asset states the game's thread
// hands over: that thread never reads, copies or writes a whole manifest while the update runs, even with the worker
// held. A batch's failure is heard once its save is written, and a save queued before the install never brings the
// resume manifest back.
TEST_F(AssetsManagerTest, TheGamesThreadNeverPassesOverTheWholeManifestWhileAnUpdateRuns) {
    using Kind = talvik2d::AsyncTaskPool::TaskKind;
    using talvik2d::extension::Manifest;
    std::vector<Asset> assets;
    for (int i = 0; i < 300; ++i)
        assets.emplace_back("many/f" + std::to_string(i) + ".txt", "asset " + std::to_string(i));
    bundle(kOld);
    publish("2.0", assets);
    setFaults(R"({"@pkg/many/f7.txt":{"status":500,"times":1}})");
    AssetsManagerEx::Settings settings;
    settings.temporaryManifestSeconds = 0;
    AssetsManagerEx::setDefaultSettings(settings);
    makeManager();
    uint64_t passes = Manifest::wholeManifestPasses();
    // From the moment the downloads are planned, the general worker (where the saves go) is held.
    std::promise<void> go;
    bool held = false;
    auto* planned = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* event) {
        if (held || event->getMessage().compare(0, 15, "Start to update") != 0) return;
        held = true;
        go = holdWorker(Kind::GENERAL);
    });
    talvik2d::EventDispatcher* dispatcher = talvik2d::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(planned, 2);
    const auto reported = [&] {
        size_t count = 0;
        for (const std::string& e : events)
            if (e.compare(0, 17, "ASSET_DOWNLOADED:") == 0 || e.compare(0, 22, "ASSET_DOWNLOAD_FAILED:") == 0) ++count;
        return count;
    };
    manager->update();
    ASSERT_TRUE(nettest::pumpUntil([&] { return reported() == assets.size(); }, 60000)) << reported();
    ASSERT_TRUE(held);
    EXPECT_EQ(Manifest::wholeManifestPasses(), passes);
    EXPECT_TRUE(hasEvent("ASSET_DOWNLOAD_FAILED:many/f7.txt"));
    // The batch has ended; its failure waits for the save behind the held worker.
    EXPECT_FALSE(hasEvent("UPDATE_FAILED"));
    EXPECT_EQ(manager->getState(), State::UPDATING);
    go.set_value();
    ASSERT_TRUE(waitForEnd(60000));
    EXPECT_EQ(steps().back(), "UPDATE_FAILED");
    EXPECT_EQ(Manifest::wholeManifestPasses(), passes);
    {
        // What a resumed run reads once the failure is heard: every asset fetched is done, the failed one not.
        auto* saved = new Manifest(store + "project.manifest.temp");
        ASSERT_TRUE(saved->isLoaded());
        for (const Asset& a : assets)
            EXPECT_EQ(saved->getAsset(a.key)->state, a.key == "many/f7.txt" ? 0 : 2) << a.key;
        saved->release();
    }

    // Fetched again with the worker held: the install removes the resume manifest, and the save queued before it
    // (behind the held worker) is not written after it.
    go = holdWorker(Kind::GENERAL);
    passes = Manifest::wholeManifestPasses();
    events.clear();
    manager->downloadFailedAssets();
    ASSERT_TRUE(waitForEnd(60000));
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(steps());
    EXPECT_EQ(Manifest::wholeManifestPasses(), passes);
    EXPECT_FALSE(exttest::exists(store + "project.manifest.temp"));
    go.set_value();
    std::promise<void> drained;
    talvik2d::AsyncTaskPool::getInstance()->enqueue(Kind::GENERAL, nullptr, nullptr, [&] { drained.set_value(); });
    ASSERT_EQ(drained.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(exttest::exists(store + "project.manifest.temp"));
    for (const Asset& a : assets) EXPECT_EQ(exttest::readFile(store + a.key), a.bytes) << a.key;
    dispatcher->removeEventListener(planned);
}

// Bytes under a folder, links not followed.
uintmax_t bytesUnder(const std::string& folder) {
    uintmax_t total = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error)) total += it->file_size(error);
    return total;
}

// An archive that unpacks past the bound is refused and leaves nothing of it in the storage, in this run
// and after a restart; fetched again it is refused again.
TEST_F(AssetsManagerTest, ARefusedArchiveLeavesNothingBehind) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    AssetsManagerEx::Settings settings;
    settings.unzip.maxBytes = 1 << 20; // the fixture's one entry unpacks to 4 MiB
    AssetsManagerEx::setDefaultSettings(settings);
    bundle(kOld);
    const std::string bomb = exttest::readFile(fixtures + "bomb.zip");
    publish("2.0", {{"a.txt", "new a"}, {"pack.zip", bomb, "res/pack.zip", true}});
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UNZIP_FAILED");
    EXPECT_FALSE(exttest::exists(store + "project.manifest"));
    EXPECT_FALSE(exttest::exists(store + ".update-staging/res/bomb.bin"));
    EXPECT_FALSE(exttest::exists(store + ".update-staging/res/pack.zip"));
    // What stays is the verified asset and the resume manifest.
    EXPECT_LT(bytesUnder(store), 64u << 10);

    manager->downloadFailedAssets();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UNZIP_FAILED");
    EXPECT_LT(bytesUnder(store), 64u << 10);

    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
    EXPECT_LT(bytesUnder(store), 64u << 10);
    EXPECT_FALSE(exttest::exists(store + "res"));
}

// An archive whose end record says it holds no entries while its directory lists two unpacked as empty and the
// update completed without its files: it is refused, and nothing of it or of the new version is installed.
TEST_F(AssetsManagerTest, AnArchiveThatContradictsItselfIsNotInstalled) {
    bundle(kOld);
    const std::string archive = exttest::readFile(TALVIK_FIXTURES_DIR "/fuzz/assets_unzip/T6-update_zip-1.bin");
    ASSERT_FALSE(archive.empty());
    publish("2.0", {{"a.txt", "new a"}, {"pack.zip", archive, "res/pack.zip", true}});
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UNZIP_FAILED") << ::testing::PrintToString(events);
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
    EXPECT_FALSE(exttest::exists(store + "project.manifest"));
    EXPECT_FALSE(exttest::exists(store + "a.txt"));
    EXPECT_FALSE(exttest::exists(store + "res"));
    EXPECT_FALSE(exttest::exists(store + ".update-staging/res/pack.zip"));
}

TEST_F(AssetsManagerTest, DeletionsOnlyAndVersionOnlyUpdatesComplete) {
    bundle(kOld);
    exttest::writeFile(store + "gone.txt", "gone");
    exttest::writeFile(store + "keep.txt", "kept");
    publish("2.0", {{"a.txt", "old a"}, {"keep.txt", "kept"}});
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps(),
              (std::vector<std::string>{"UPDATE_AVAILABLE", "UPDATE_AVAILABLE", "PROGRESS", "UPDATE_COMPLETED"}));
    EXPECT_TRUE(said("Start to update 0 files from remote package."));
    EXPECT_FALSE(exttest::exists(store + "gone.txt"));
    EXPECT_TRUE(exttest::exists(store + "keep.txt"));
    for (const std::string& r : takeRequests()) EXPECT_NE(r.compare(0, 4, "pkg/"), 0) << r;
}

TEST_F(AssetsManagerTest, ManifestsComeOverVerifiedHttps) {
    const std::string certs = exttest::freshDir("certs-" + name);
    std::string ca, cert, key;
    ASSERT_TRUE(nettest::makeTestCertificates(certs, &ca, &cert, &key));
    nettest::PeerProcess tls("http_peer.py", {"--root", serveRoot, cert, key});
    ASSERT_GT(tls.port(), 0);
    const std::string base = tls.url("/files/" + name + "/", "https");
    localManifest = work + "bundle/project.manifest";
    exttest::writeFile(localManifest, manifestText("1.0", base + "pkg", base + "project.manifest", "", kOld));
    exttest::writeFile(served("project.manifest"),
                       manifestText("2.0", base + "pkg", base + "project.manifest", "", {{"a.txt", "new a"}}));
    exttest::writeFile(served("pkg/a.txt"), "new a");

    makeManager(); // no trust anchor for the throwaway CA: refused
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps(), (std::vector<std::string>{"MANIFEST_DOWNLOAD_FAILED:@manifest"}));

    AssetsManagerEx::Settings settings;
    settings.caFile = ca;
    AssetsManagerEx::setDefaultSettings(settings);
    makeManager();
    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED");
    EXPECT_EQ(exttest::readFile(store + "a.txt"), "new a");

    // Plain http off the loopback addresses is refused before any request.
    exttest::writeFile(localManifest, manifestText("1.0", "", "http://updates.invalid/project.manifest",
                                                   "http://updates.invalid/version.manifest", kOld));
    std::filesystem::remove_all(store);
    makeManager();
    events.clear();
    manager->update();
    EXPECT_EQ(steps(), (std::vector<std::string>{"MANIFEST_DOWNLOAD_FAILED:@version"}));
    EXPECT_EQ(manager->getState(), State::NOT_CHECKED);
}

// A remote manifest past the bound is refused while it downloads (with or without a declared length), and
// nothing of it stays on disk.
TEST_F(AssetsManagerTest, AManifestPastTheBoundIsRefusedWhileItDownloads) {
    AssetsManagerEx::Settings settings;
    settings.maxManifestBytes = 2048;
    AssetsManagerEx::setDefaultSettings(settings);
    std::vector<Asset> many;
    for (int i = 0; i < 60; ++i) many.emplace_back("asset" + std::to_string(i) + ".txt", "bytes " + std::to_string(i));
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared length" : "no length");
        std::filesystem::remove_all(store);
        bundle(kOld, "1.0", false);
        publish("2.0", many);
        ASSERT_GT(exttest::readFile(served("project.manifest")).size(), 2048u);
        setFaults(declared ? "{}" : R"({"@project.manifest":{"nolength":true}})");
        makeManager();
        events.clear();
        messages.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps(), (std::vector<std::string>{"MANIFEST_DOWNLOAD_FAILED:@manifest"}));
        EXPECT_TRUE(said("Download larger than 2048 bytes")) << ::testing::PrintToString(messages);
        EXPECT_FALSE(exttest::exists(store + "project.manifest.temp"));
        EXPECT_FALSE(exttest::exists(store + "project.manifest.temp.tmp"));
        for (const std::string& r : takeRequests()) EXPECT_NE(r.compare(0, 4, "pkg/"), 0) << r;
    }
}

// A manifest or asset trickling two bytes a second has stalled: the update reports the failure once the stall
// bound has passed (it waited without any event for as long as the trickle lasted).
TEST_F(AssetsManagerTest, AStalledTransferFailsTheUpdate) {
    AssetsManagerEx::Settings settings;
    settings.stallSeconds = 1;
    AssetsManagerEx::setDefaultSettings(settings);
    const std::vector<Asset> assets = {{"a.txt", std::string(2000, 'a')}, {"keep.txt", "kept"}};
    struct Case {
        const char* faults;
        const char* failure; // the event that must come
        const char* last;
    };
    const Case cases[] = {
        {R"({"@project.manifest":{"trickle":2}})", "MANIFEST_DOWNLOAD_FAILED:@manifest",
         "MANIFEST_DOWNLOAD_FAILED:@manifest"},
        {R"({"@pkg/a.txt":{"trickle":2}})", "ASSET_DOWNLOAD_FAILED:a.txt", "UPDATE_FAILED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        std::filesystem::remove_all(store);
        bundle(kOld, "1.0", false);
        publish("2.0", assets);
        setFaults(c.faults);
        makeManager();
        events.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd(30000)) << ::testing::PrintToString(events);
        EXPECT_TRUE(hasEvent(c.failure)) << ::testing::PrintToString(events);
        EXPECT_EQ(steps().back(), c.last);
        EXPECT_FALSE(exttest::exists(store + "project.manifest"));
    }
}

// Plain http is allowed to the loopback by the addresses a name resolves to, not by how the name begins.
TEST_F(AssetsManagerTest, PlainHttpManifestsComeOnlyFromLoopbackAddresses) {
    const std::string port = std::to_string(peer->port());
    struct Case {
        const char* host;
        bool allowed;
    };
    const Case cases[] = {{"127.0.0.1.invalid", false}, {"127.example.invalid", false}, {"localhost", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::filesystem::remove_all(store);
        const std::string base = "http://" + std::string(c.host) + ":" + port + "/files/" + name + "/";
        localManifest = work + "bundle/project.manifest";
        exttest::writeFile(localManifest, manifestText("1.0", base + "pkg", base + "project.manifest",
                                                       base + "version.manifest", kOld));
        publish("2.0", {{"a.txt", "new a"}});
        makeManager();
        events.clear();
        messages.clear();
        manager->update();
        if (!c.allowed) {
            EXPECT_EQ(steps(), (std::vector<std::string>{"MANIFEST_DOWNLOAD_FAILED:@version"}));
            EXPECT_TRUE(said("Refused to fetch the version file over plain http"));
            continue;
        }
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED");
    }
}

TEST_F(AssetsManagerTest, AnInterruptedInstallIsFinishedAtTheNextStart) {
    bundle(kOld);
    exttest::writeFile(store + "a.txt", "old a");
    exttest::writeFile(store + "gone.txt", "gone");
    // The state a kill between the commit and the end of the move leaves.
    exttest::writeFile(store + "project.manifest.install", manifestText("2.0", "", "", "", kNew));
    exttest::writeFile(store + ".update-staging/dir/b.txt", "new b");
    exttest::writeFile(store + "a.txt", "new a"); // already moved
    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    EXPECT_EQ(exttest::readFile(store + "dir/b.txt"), "new b");
    EXPECT_FALSE(exttest::exists(store + "gone.txt"));
    EXPECT_FALSE(exttest::exists(store + "project.manifest.install"));
    EXPECT_FALSE(exttest::exists(store + ".update-staging"));
}

// A file of the old version that becomes a folder in the new one, and a folder that becomes a file, are
// replaced as the new version says (with what the old folder held besides its listed files).
TEST_F(AssetsManagerTest, AFileThatBecomesAFolderAndTheReverseAreReplaced) {
    const std::vector<Asset> before = {{"level", "old level"}, {"maps/one.txt", "one"}, {"keep.txt", "kept"}};
    const std::vector<Asset> after = {{"level/data.txt", "new level data"}, {"maps", "maps as a file"},
                                      {"keep.txt", "kept"}};
    bundle(before);
    for (const Asset& a : before) exttest::writeFile(store + a.key, a.bytes);
    exttest::writeFile(store + "maps/unpacked/extra.bin", "from an archive");
    publish("2.0", after);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
    EXPECT_EQ(exttest::readFile(store + "level/data.txt"), "new level data");
    EXPECT_TRUE(std::filesystem::is_regular_file(store + "maps"));
    EXPECT_EQ(exttest::readFile(store + "maps"), "maps as a file");
    EXPECT_EQ(exttest::readFile(store + "keep.txt"), "kept");
    EXPECT_FALSE(exttest::exists(store + ".update-previous"));
    EXPECT_FALSE(exttest::exists(store + ".update-staging"));

    // The next start has the new version whole and nothing to do.
    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    files->purgeCachedEntries();
    EXPECT_EQ(files->getStringFromFile("maps"), "maps as a file");
    EXPECT_EQ(files->getStringFromFile("level/data.txt"), "new level data");
    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "NO_UPDATE_NEEDED");
}

// Every file under a folder by its relative path, with its bytes; links not followed.
std::map<std::string, std::string> filesUnder(const std::string& folder) {
    std::map<std::string, std::string> out;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error) && !it->is_symlink(error))
            out[std::filesystem::relative(it->path(), folder).generic_string()] = exttest::readFile(it->path().string());
    return out;
}

// The manager's own folders in the storage found as links (or a file) are removed as such and made real folders:
// an update neither empties the folder a staging link points to, nor downloads into it, nor moves the files it
// replaces into the folder a previous-version link points to. The update installs as if the folders were not there.
TEST_F(AssetsManagerTest, LinksAtTheManagersOwnFoldersAreNeverFollowed) {
    struct Row {
        const char* what;
        const char* folder;
        bool link;     // a link to the outside folder; otherwise a file of that name
        bool resuming; // a resume manifest of the new version is there, and the outside folder holds its a.txt
    } rows[] = {
        {"staging link", ".update-staging", true, false},
        {"staging link, resuming", ".update-staging", true, true},
        {"previous-version link", ".update-previous", true, false},
        {"staging file", ".update-staging", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(work);
        bundle(kOld);
        for (const Asset& a : kOld) exttest::writeFile(store + a.key, a.bytes);
        publish("2.0", kNew);
        const std::string outside = work + "outside";
        exttest::writeFile(outside + "/a.txt", row.resuming ? "new a" : "outside a");
        exttest::writeFile(outside + "/precious.txt", "precious");
        exttest::writeFile(outside + "/dir/b.txt", "outside b");
        const std::map<std::string, std::string> before = filesUnder(outside);
        if (row.link)
            ASSERT_EQ(::symlink(outside.c_str(), (store + row.folder).c_str()), 0);
        else
            exttest::writeFile(store + row.folder, "a file");
        if (row.resuming) {
            auto* temp = new talvik2d::extension::Manifest();
            exttest::writeFile(store + "project.manifest.temp",
                               manifestText("2.0", url("pkg"), url("project.manifest"), "", kNew));
            temp->parse(store + "project.manifest.temp");
            temp->markAssetState("a.txt", talvik2d::extension::Manifest::AssetState::DONE);
            temp->saveDocument(store + "project.manifest.temp");
            temp->release();
        }
        makeManager();
        events.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
        EXPECT_EQ(filesUnder(outside), before);
        EXPECT_EQ(exttest::readFile(store + "a.txt"), "new a");
        EXPECT_EQ(exttest::readFile(store + "dir/b.txt"), "new b");
        EXPECT_EQ(exttest::readFile(store + "keep.txt"), "kept");
        EXPECT_FALSE(exttest::exists(store + "gone.txt"));
        EXPECT_FALSE(exttest::exists(store + ".update-staging"));
        EXPECT_FALSE(exttest::exists(store + ".update-previous"));
        dropManager();
    }
}

// True once the server has been asked for each of the test's paths with a GET since the log was the given size.
bool AssetsManagerTest::askedFor(const std::vector<std::string>& paths, size_t since) const {
    const std::string log = exttest::readFile(serveRoot + "_requests.log");
    for (const std::string& path : paths)
        if (log.find("GET " + name + "/" + path + " ", since) == std::string::npos) return false;
    return true;
}

// Links planted in the storage while assets download, where a folder of the update is: no step of the update
// goes through them. The rename of a finished download, its digest check and the removal of what it refuses
// leave the outside folder the link points to as it was, byte for byte; the step fails and the link goes (as a
// link). Fetching the failed assets again then completes the update into a real folder.
TEST_F(AssetsManagerTest, LinksPlantedWhileAssetsDownloadAreNeverFollowed) {
    struct Row {
        const char* what;
        const char* swapped;  // the folder below the storage moved away and replaced by the link
        const char* linkHome; // the folder below the outside one that the staged lvl/ files would reach
    } rows[] = {
        {"the assets' own folder", ".update-staging/lvl", ""},
        {"the staging folder", ".update-staging", "lvl/"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(work);
        const std::vector<Asset> before = {{"a.txt", "old a"}};
        const std::vector<Asset> after = {{"a.txt", "old a"}, {"lvl/x1.txt", "new x1"}, {"lvl/x2.txt", "new x2"}};
        bundle(before);
        exttest::writeFile(store + "a.txt", "old a");
        publish("2.0", after);
        const std::string gate = name + "-" + std::to_string(index++);
        setFaults(R"({"@pkg/lvl/x1.txt":{"gate":")" + gate + R"("},"@pkg/lvl/x2.txt":{"gate":")" + gate + R"("}})");
        // Six files of the game's own outside the storage, where the link leads, with the names the update uses.
        const std::string outside = work + "outside/";
        const std::string home = outside + row.linkHome;
        for (const char* file : {"x1.txt", "x2.txt", "x1.txt.tmp", "x2.txt.tmp"})
            exttest::writeFile(home + file, std::string("outside ") + file);
        exttest::writeFile(outside + "precious.txt", "precious");
        exttest::writeFile(home + "sub/deep.txt", "deep");
        const std::map<std::string, std::string> outsideBefore = filesUnder(outside);
        ASSERT_EQ(outsideBefore.size(), 6u);

        makeManager();
        events.clear();
        messages.clear();
        const size_t since = requestLogSize();
        manager->update();
        // Both transfers have their partial files open and wait for the gate.
        ASSERT_TRUE(nettest::pumpUntil([&] { return askedFor({"pkg/lvl/x1.txt", "pkg/lvl/x2.txt"}, since); }, 15000));
        ASSERT_TRUE(exttest::exists(store + ".update-staging/lvl/x1.txt.tmp"));
        std::filesystem::rename(store + row.swapped, work + "moved");
        ASSERT_EQ(::symlink(outside.c_str(), (store + row.swapped).c_str()), 0);
        EXPECT_NE(nettest::rawGet(peer->port(), "/open/" + gate).find("open"), std::string::npos);
        ASSERT_TRUE(waitForEnd());

        EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
        EXPECT_TRUE(hasEvent("ASSET_DOWNLOAD_FAILED:lvl/x1.txt"));
        EXPECT_TRUE(hasEvent("ASSET_DOWNLOAD_FAILED:lvl/x2.txt"));
        bool toldOfTheLink = false;
        for (const std::string& m : messages)
            toldOfTheLink = toldOfTheLink || m.find("a link where a folder of the update should be") != std::string::npos;
        EXPECT_TRUE(toldOfTheLink) << ::testing::PrintToString(messages);
        EXPECT_EQ(filesUnder(outside), outsideBefore);
        EXPECT_FALSE(std::filesystem::is_symlink(store + row.swapped));
        EXPECT_EQ(installedFiles(store), (std::map<std::string, std::string>{{"a.txt", "old a"}}));

        manager->downloadFailedAssets();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
        EXPECT_EQ(exttest::readFile(store + "lvl/x1.txt"), "new x1");
        EXPECT_EQ(exttest::readFile(store + "lvl/x2.txt"), "new x2");
        EXPECT_FALSE(std::filesystem::is_symlink(store + "lvl"));
        EXPECT_EQ(filesUnder(outside), outsideBefore);
        dropManager();
    }
}

// A staged file changed after its download was verified (a link to an outside file put in its place, or other
// bytes) is checked again as the install moves it: the install fails whole, the old version and its manifest
// stay, the outside file keeps its bytes, and fetching the failed assets again, or the next run, fetches that
// asset alone again and completes.
TEST_F(AssetsManagerTest, AStagedFileChangedAfterItsCheckFailsTheInstall) {
    const bool asLink[] = {true, false};
    int index = 0;
    for (const bool link : asLink) {
        SCOPED_TRACE(link ? "a link to an outside file" : "other bytes");
        std::filesystem::remove_all(work);
        bundle(kOld);
        for (const Asset& a : kOld) exttest::writeFile(store + a.key, a.bytes);
        publish("2.0", kNew);
        const std::string gate = name + "-" + std::to_string(index++);
        setFaults(R"({"@pkg/dir/b.txt":{"gate":")" + gate + R"("}})");
        const std::string outside = work + "outside/a.txt";
        // The very bytes that were verified: only a check that refuses the link itself tells it apart.
        exttest::writeFile(outside, "new a");
        makeManager();
        events.clear();
        messages.clear();
        const size_t since = requestLogSize();
        manager->update();
        ASSERT_TRUE(nettest::pumpUntil(
            [&] { return hasEvent("ASSET_DOWNLOADED:a.txt") && askedFor({"pkg/dir/b.txt"}, since); }, 15000));
        const std::string staged = store + ".update-staging/a.txt";
        std::filesystem::remove(staged);
        if (link)
            ASSERT_EQ(::symlink(outside.c_str(), staged.c_str()), 0);
        else
            exttest::writeFile(staged, "evil a");
        EXPECT_NE(nettest::rawGet(peer->port(), "/open/" + gate).find("open"), std::string::npos);
        ASSERT_TRUE(waitForEnd());

        EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
        EXPECT_EQ(installedFiles(store),
                  (std::map<std::string, std::string>{{"a.txt", "old a"}, {"keep.txt", "kept"}, {"gone.txt", "gone"}}));
        EXPECT_FALSE(exttest::exists(store + "project.manifest"));
        EXPECT_EQ(exttest::readFile(outside), "new a");
        EXPECT_FALSE(exttest::exists(staged));

        // The asset alone is fetched again: by this manager, or by the next run from its resume record.
        skipRequests();
        if (link) {
            manager->downloadFailedAssets();
        } else {
            makeManager();
            manager->update();
        }
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
        EXPECT_EQ(takeAssetRequests(), (std::vector<std::string>{"pkg/a.txt"}));
        EXPECT_EQ(exttest::readFile(store + "a.txt"), "new a");
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
        EXPECT_EQ(exttest::readFile(outside), "new a");
        dropManager();
    }
}

// A manifest that gives an asset size 0 bounds its download at no byte at all: a server that sends one (declared
// or not) has the asset refused at that byte, even when the manifest's digest is the digest of what it sends.
// An asset that does arrive empty is installed.
TEST_F(AssetsManagerTest, AnEmptyAssetRefusesItsFirstByte) {
    struct Row {
        const char* what;
        const char* sent;
        const char* fault;
        bool installed;
    } rows[] = {
        {"one byte, its length declared", "x", "{}", false},
        {"one byte, no length declared", "x", R"({"@pkg/empty.bin":{"nolength":true}})", false},
        {"many bytes, no length declared", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", R"({"@pkg/empty.bin":{"nolength":true}})", false},
        {"nothing", "", "{}", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(work);
        bundle(kOld);
        for (const Asset& a : kOld) exttest::writeFile(store + a.key, a.bytes);
        std::vector<Asset> assets = {{"a.txt", "new a"}, {"empty.bin", row.sent}};
        assets[1].size = 0;
        publish("2.0", assets);
        exttest::writeFile(served("pkg/empty.bin"), row.sent);
        setFaults(row.fault);
        makeManager();
        events.clear();
        messages.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        if (row.installed) {
            EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
            EXPECT_TRUE(exttest::exists(store + "empty.bin"));
            EXPECT_EQ(exttest::readFile(store + "empty.bin"), "");
        } else {
            EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
            EXPECT_TRUE(hasEvent("ASSET_DOWNLOAD_FAILED:empty.bin"));
            EXPECT_TRUE(said("Download larger than 0 bytes")) << ::testing::PrintToString(messages);
            EXPECT_FALSE(exttest::exists(store + "empty.bin"));
            EXPECT_FALSE(exttest::exists(store + ".update-staging/empty.bin"));
            EXPECT_FALSE(exttest::exists(store + ".update-staging/empty.bin.tmp"));
        }
        dropManager();
    }
}

// Makes a folder refuse changes to its entries, for root too; false where the file system cannot.
bool lockFolder(const std::string& path, bool lock) {
    if (geteuid() != 0) return chmod(path.c_str(), lock ? 0555 : 0755) == 0;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = lock ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// An install that cannot put one file in place fails: everything it moved goes back, the old version stays
// whole and the manifest is not advanced; the next start resumes with the staged files and installs them.
TEST_F(AssetsManagerTest, AFileThatCannotBePlacedFailsTheUpdateAndKeepsTheOldVersion) {
    const std::vector<Asset> before = {{"a.txt", "old a"}, {"locked/b.txt", "old b"}, {"z.txt", "old z"}};
    const std::vector<Asset> after = {{"a.txt", "new a"}, {"locked/b.txt", "new b"}, {"z.txt", "new z"},
                                      {"dir/c.txt", "new c"}};
    bundle(before);
    for (const Asset& a : before) exttest::writeFile(store + a.key, a.bytes);
    publish("2.0", after);
    struct Unlock {
        std::string path;
        ~Unlock() { lockFolder(path, false); }
    } unlock{store + "locked"};
    if (!lockFolder(store + "locked", true)) GTEST_SKIP() << "this file system cannot lock a folder";
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
    EXPECT_EQ(messages.back(), "Cannot install locked/b.txt: Operation not permitted");
    EXPECT_EQ(manager->getState(), State::FAILED);
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
    for (const Asset& a : before) EXPECT_EQ(exttest::readFile(store + a.key), a.bytes) << a.key;
    EXPECT_FALSE(exttest::exists(store + "dir"));
    EXPECT_FALSE(exttest::exists(store + "project.manifest"));
    EXPECT_FALSE(exttest::exists(store + "project.manifest.install"));
    EXPECT_FALSE(exttest::exists(store + ".update-previous"));
    EXPECT_TRUE(exttest::exists(store + "project.manifest.temp"));

    // A restart meanwhile still has the old version.
    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");

    lockFolder(store + "locked", false);
    skipRequests();
    makeManager();
    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
    EXPECT_TRUE(said("Resuming from previous unfinished update, 0 files remains to be finished."));
    for (const std::string& r : takeRequests()) EXPECT_NE(r.compare(0, 4, "pkg/"), 0) << r;
    for (const Asset& a : after) EXPECT_EQ(exttest::readFile(store + a.key), a.bytes) << a.key;
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
}

// An install that replaced a file by a folder, or a folder by a file, and then cannot place a later file gives back
// the old file and the old folder: its steps are undone last first. The install goes in name order, so the file
// that cannot be placed comes before both replacements, between them and after both.
TEST_F(AssetsManagerTest, AFailedInstallGivesBackWhatItReplacedByAFolderOrAFile) {
    for (const std::string locked : {"a-locked", "locked", "z-locked"}) {
        SCOPED_TRACE(locked);
        std::filesystem::remove_all(work);
        const std::vector<Asset> before = {{"level", "old level"}, {"maps/one.txt", "one"},
                                           {locked + "/b.txt", "old b"}, {"keep.txt", "kept"}};
        const std::vector<Asset> after = {{"level/data.txt", "new level data"}, {"maps", "maps as a file"},
                                          {locked + "/b.txt", "new b"}, {"keep.txt", "kept"}};
        bundle(before);
        for (const Asset& a : before) exttest::writeFile(store + a.key, a.bytes);
        exttest::writeFile(store + "maps/unpacked/extra.bin", "from an archive");
        const std::map<std::string, std::string> old = filesUnder(store);
        publish("2.0", after);
        struct Unlock {
            std::string path;
            ~Unlock() { lockFolder(path, false); }
        } unlock{store + locked};
        if (!lockFolder(store + locked, true)) GTEST_SKIP() << "this file system cannot lock a folder";
        makeManager();
        events.clear();
        messages.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
        EXPECT_EQ(messages.back().compare(0, 15 + locked.size(), "Cannot install " + locked), 0) << messages.back();
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
        EXPECT_TRUE(std::filesystem::is_regular_file(store + "level"));
        EXPECT_TRUE(std::filesystem::is_directory(store + "maps"));
        EXPECT_EQ(installedFiles(store), old);
        EXPECT_FALSE(exttest::exists(store + ".update-previous"));
        EXPECT_FALSE(exttest::exists(store + "project.manifest"));
        dropManager();
    }
}

// What the storage holds but the manager's own records, each file's digest by its path.
std::map<std::string, std::string> digestsThere(const std::string& store) {
    std::map<std::string, std::string> out;
    for (const auto& file : installedFiles(store))
        if (file.first != "project.manifest") out[file.first] = exttest::md5Of(file.second);
    return out;
}

// What the cached manifest says the storage holds, each file's digest by its path.
std::map<std::string, std::string> digestsDescribed(const std::string& store, std::string* version) {
    std::map<std::string, std::string> out;
    auto* cached = new talvik2d::extension::Manifest(store + "project.manifest");
    *version = cached->isLoaded() ? cached->getVersion() : "(none)";
    for (const auto& asset : cached->getAssetMap()) out[asset.second.path] = asset.second.md5;
    cached->release();
    return out;
}

// The resume manifest records progress, never what is right: a version published again under its number (one
// file's bytes and digest changed on the server after a failed run), a digest of the stored resume manifest
// changed, or a resume manifest that cannot be read, costs at most a download of a file again; the install
// checks the served digests, and the manifest cached afterwards is the served one.
TEST_F(AssetsManagerTest, AResumeManifestThatDisagreesWithTheServedOneCostsADownloadAtMost) {
    struct Row {
        const char* what;
        const char* damage; // "republish", "digest", "garbage", "truncated"
    } rows[] = {
        {"the version published again with a.txt changed", "republish"},
        {"a digit of a digest in the resume manifest changed", "digest"},
        {"the resume manifest no JSON", "garbage"},
        {"the resume manifest cut short", "truncated"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(work);
        bundle(kOld);
        for (const Asset& a : kOld) exttest::writeFile(store + a.key, a.bytes);
        publish("2.0", kNew);
        setFaults(R"({"@pkg/dir/b.txt":{"status":500,"times":1}})");
        makeManager();
        events.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        ASSERT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
        dropManager();
        setFaults("{}");

        std::vector<Asset> served = kNew;
        const std::string temp = store + "project.manifest.temp";
        std::string text = exttest::readFile(temp);
        const std::string digest = exttest::md5Of("new a");
        ASSERT_NE(text.find(digest), std::string::npos) << text;
        const std::string damage = row.damage;
        if (damage == "republish") {
            served[0] = {"a.txt", "newer a"};
            publish("2.0", served);
        } else if (damage == "digest") {
            const size_t at = text.find(digest);
            text[at] = text[at] == '0' ? '1' : '0';
            exttest::writeFile(temp, text);
        } else if (damage == "garbage") {
            exttest::writeFile(temp, "{not a manifest");
        } else {
            exttest::writeFile(temp, text.substr(0, text.size() / 2));
        }
        skipRequests();
        makeManager();
        events.clear();
        messages.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
        std::map<std::string, int> fetched;
        for (const std::string& r : takeAssetRequests()) ++fetched[r];
        for (const auto& f : fetched) EXPECT_EQ(f.second, 1) << f.first << " fetched more than once";
        EXPECT_EQ(fetched.count("pkg/dir/b.txt"), 1u);
        if (damage == "republish") {
            EXPECT_EQ(fetched.count("pkg/a.txt"), 1u);
        }
        std::map<std::string, std::string> want;
        for (const Asset& a : served) want[a.key] = exttest::md5Of(a.bytes);
        std::string version;
        EXPECT_EQ(digestsDescribed(store, &version), want);
        EXPECT_EQ(version, "2.0");
        EXPECT_EQ(digestsThere(store), want);
        EXPECT_EQ(manager->getLocalManifest()->getAsset("a.txt")->md5, want["a.txt"]);
        dropManager();

        // A later start has that version and nothing to do.
        makeManager();
        events.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "NO_UPDATE_NEEDED");
        dropManager();
    }
}

// An undo of a failed install that cannot put one of its steps back stops there: the previous-version folder keeps
// what it holds and a record says what is left, and the next start (a new manager on the storage) finishes the
// undo before anything reads the storage. The cached manifest then describes exactly the files that are there,
// and the update resumes from the staged files. The table makes the undo fail at each of its steps in turn (a
// step refused by the test's check, or a folder on the way swapped for a link as a racing process does).
TEST_F(AssetsManagerTest, AnUndoThatCannotPutAStepBackIsFinishedAtTheNextStart) {
    const std::vector<Asset> v2 = {{"data/f1", "v2 f1"},       {"data/f2", "v2 f2"}, {"level", "v2 level"},
                                   {"maps/one.txt", "v2 one"}, {"keep.txt", "kept"}, {"gone.txt", "gone"}};
    const std::vector<Asset> v3 = {{"data/f1", "v3 f1"}, {"data/f2", "v3 f2"},  {"level/data.txt", "v3 level"},
                                   {"maps", "v3 maps"},  {"new/c.txt", "v3 c"}, {"keep.txt", "kept"},
                                   {"zz.txt", "v3 zz"}};
    std::atomic<int> failAt{-1};
    std::atomic<int> asked{-1}; // the highest step index asked about
    std::atomic<bool> swapData{false};
    const std::string away = work + "data-away";
    struct Disarm {
        ~Disarm() { AssetsManagerEx::setUndoStepCheck(nullptr); }
    } disarm;
    AssetsManagerEx::setUndoStepCheck([&](size_t step) {
        asked = std::max<int>(asked, static_cast<int>(step));
        if (static_cast<int>(step) != failAt) return true;
        failAt = -1;
        if (!swapData) return false;
        // The step itself runs into the link.
        std::filesystem::rename(store + "data", away);
        std::filesystem::create_directory_symlink(work + "outside", store + "data");
        return true;
    });
    auto runTo = [&](int step, bool link, int index) {
        std::filesystem::remove_all(work);
        bundle(kOld);
        exttest::writeFile(store + "project.manifest",
                           manifestText("2.0", url("pkg"), url("project.manifest"), url("version.manifest"), v2));
        for (const Asset& a : v2) exttest::writeFile(store + a.key, a.bytes);
        exttest::writeFile(work + "outside/f2", "outside");
        publish("3.0", v3);
        const std::string gate = name + "-" + std::to_string(index);
        setFaults(R"({"@pkg/new/c.txt":{"gate":")" + gate + R"("}})");
        makeManager();
        ASSERT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
        events.clear();
        messages.clear();
        const size_t since = requestLogSize();
        manager->update();
        ASSERT_TRUE(nettest::pumpUntil(
            [&] { return hasEvent("ASSET_DOWNLOADED:zz.txt") && askedFor({"pkg/new/c.txt"}, since); }, 15000));
        // The last file in name order is no longer what was verified: the install undoes every step before it.
        exttest::writeFile(store + ".update-staging/zz.txt", "evil zz");
        failAt = step;
        swapData = link;
        EXPECT_NE(nettest::rawGet(peer->port(), "/open/" + gate).find("open"), std::string::npos);
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
        EXPECT_EQ(messages.back().compare(0, 21, "Cannot install zz.txt"), 0) << messages.back();
        failAt = -1;
        // The racing process puts the folder back.
        if (link) {
            std::filesystem::remove(store + "data");
            std::filesystem::rename(away, store + "data");
        }
    };

    // Every step put back: the count of steps, and the old version whole at once.
    runTo(-1, false, 0);
    const int count = asked + 1;
    ASSERT_EQ(count, 11);
    EXPECT_FALSE(exttest::exists(store + ".update-undo"));
    EXPECT_FALSE(exttest::exists(store + ".update-previous"));

    struct Row {
        int step;
        bool link;
    };
    std::vector<Row> rows;
    for (int step = 0; step < count; ++step) rows.push_back({step, false});
    rows.push_back({3, true}); // data/f2 back to the staging folder, through the data folder
    rows.push_back({1, true});
    int index = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE("undo fails at step " + std::to_string(row.step) + (row.link ? ", a link" : ""));
        runTo(row.step, row.link, index++);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(exttest::exists(store + ".update-undo"));
        EXPECT_TRUE(std::filesystem::is_directory(store + ".update-previous"));
        // Until the undo is finished the files are no version: no cached manifest says they are.
        EXPECT_FALSE(exttest::exists(store + "project.manifest"));
        // This manager fetches and installs nothing more over it.
        events.clear();
        skipRequests();
        manager->downloadFailedAssets();
        EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
        EXPECT_EQ(manager->getState(), State::FAILED);

        // The next start finishes the undo before anything reads the storage.
        makeManager();
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
        EXPECT_FALSE(exttest::exists(store + ".update-undo"));
        EXPECT_FALSE(exttest::exists(store + ".update-previous"));
        std::string version;
        EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
        EXPECT_EQ(version, "2.0");
        EXPECT_TRUE(std::filesystem::is_regular_file(store + "level"));
        EXPECT_TRUE(std::filesystem::is_directory(store + "maps"));
        EXPECT_EQ(exttest::readFile(work + "outside/f2"), "outside");

        // The update resumes from what the undo put back: only the refused file is fetched again.
        skipRequests();
        events.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
        EXPECT_EQ(takeAssetRequests(), (std::vector<std::string>{"pkg/zz.txt"}));
        EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
        EXPECT_EQ(version, "3.0");
        dropManager();
    }

    // An undo the next start cannot finish either: that run has the shipped files, updates nothing and keeps the
    // record; a start after it finishes the undo.
    runTo(4, false, index++);
    failAt = 2;
    makeManager();
    EXPECT_EQ(failAt, -1);
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
    EXPECT_TRUE(exttest::exists(store + ".update-undo"));
    events.clear();
    messages.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
    EXPECT_EQ(messages.back().compare(0, 15, "Cannot update: "), 0) << messages.back();
    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    EXPECT_FALSE(exttest::exists(store + ".update-undo"));
    std::string version;
    EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
    EXPECT_EQ(version, "2.0");
}

// A check or an update that ends while the version file or the manifest downloads (the game ends, restarts or is
// killed) leaves no partial file of either in the storage: the manager let go removes it, and the next start
// removes one a kill left, never resuming it (the server's file may have changed since: a partial of an older
// version file resumed would read as the older version).
TEST_F(AssetsManagerTest, APartialVersionFileOrManifestIsNeverLeftNorResumed) {
    struct Row {
        const char* what;
        const char* gated; // the download the manager is let go during; empty: a killed run's partial
        const char* partial;
    } rows[] = {
        {"let go while the version file downloads", "version.manifest", "version.manifest.tmp"},
        {"let go while the manifest downloads", "project.manifest", "project.manifest.temp.tmp"},
        {"a killed run's partial version file", "", "version.manifest.tmp"},
        {"a killed run's partial manifest", "", "project.manifest.temp.tmp"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(work);
        bundle(kOld);
        publish("2.0", kNew);
        const std::string gated = row.gated;
        if (!gated.empty()) {
            const std::string gate = name + "-" + std::to_string(index++);
            setFaults(R"({"@)" + gated + R"(":{"gate":")" + gate + R"("}})");
            makeManager();
            const size_t since = requestLogSize();
            manager->update();
            ASSERT_TRUE(nettest::pumpUntil([&] { return askedFor({gated}, since); }, 15000));
            ASSERT_TRUE(exttest::exists(store + row.partial));
            dropManager();
            EXPECT_FALSE(exttest::exists(store + row.partial));
            EXPECT_NE(nettest::rawGet(peer->port(), "/open/" + gate).find("open"), std::string::npos);
            setFaults("{}");
        } else {
            // The first bytes of the file as the server had it at version 1.0.
            exttest::writeFile(store + row.partial, "{\"version\":\"1.0\"");
        }
        makeManager();
        EXPECT_FALSE(exttest::exists(store + row.partial));
        events.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(events);
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
        for (const auto& file : filesUnder(store))
            EXPECT_NE(file.first.substr(file.first.size() > 4 ? file.first.size() - 4 : 0), ".tmp") << file.first;
        dropManager();
    }
}

TEST_F(AssetsManagerTest, EachListenerHearsItsOwnManager) {
    const std::string missing = work + "missing.manifest";
    auto* first = AssetsManagerEx::create(missing, store);
    auto* second = AssetsManagerEx::create(missing, work + "store2/");
    first->retain();
    second->retain();
    std::vector<std::string> heard;
    auto note = [&](const char* who, EventAssetsManagerEx* e) {
        heard.push_back(std::string(who) + ":" + (e ? codeName(e->getEventCode()) : "null"));
    };
    auto* one = EventListenerAssetsManagerEx::create(first, [&](EventAssetsManagerEx* e) { note("first", e); });
    auto* two = EventListenerAssetsManagerEx::create(second, [&](EventAssetsManagerEx* e) { note("second", e); });
    auto* dispatcher = talvik2d::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(one, 1);
    dispatcher->addEventListenerWithFixedPriority(two, 1);
    EXPECT_EQ(first->getEventName(), EventListenerAssetsManagerEx::nameFor(first));
    first->checkUpdate();
    second->update();
    first->update();
    EXPECT_EQ(heard, (std::vector<std::string>{"first:LOCAL_MANIFEST_MISSING", "second:LOCAL_MANIFEST_MISSING",
                                               "first:LOCAL_MANIFEST_MISSING"}));
    // An event of another class under the same name reaches the callback as null.
    heard.clear();
    talvik2d::EventCustom plain(first->getEventName());
    dispatcher->dispatchEvent(&plain);
    EXPECT_EQ(heard, (std::vector<std::string>{"first:null"}));
    // A listener without a manager is not available; a clone hears the same manager.
    auto* bare = new EventListenerAssetsManagerEx();
    EXPECT_FALSE(bare->checkAvailable());
    bare->release();
    EXPECT_TRUE(one->checkAvailable());
    auto* copy = one->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getListenerID(), one->getListenerID());
    dispatcher->removeEventListener(one);
    dispatcher->removeEventListener(two);
    first->release();
    second->release();
    // An empty storage path is refused.
    auto* refused = AssetsManagerEx::create(localManifest, "");
    EXPECT_EQ(refused->getLocalManifest(), nullptr);
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

TEST_F(AssetsManagerTest, AListenerMayDropTheLastReference) {
    // The manager outlives the dispatch that lets it go: it finishes its own call, then goes with the frame.
    auto* dropped = new AssetsManagerEx(work + "missing.manifest", store);
    int calls = 0;
    auto* once = EventListenerAssetsManagerEx::create(dropped, [&](EventAssetsManagerEx* e) {
        ++calls;
        e->getAssetsManagerEx()->release();
    });
    auto* dispatcher = talvik2d::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(once, 1);
    dropped->checkUpdate();
    EXPECT_EQ(calls, 1);
    dispatcher->removeEventListener(once);
    talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

// A script may keep a manager past the end of the game it was made in. What it sends then goes to that game's
// dispatcher, kept for it with no listener left on it: no one hears it, the next game's listeners included.
TEST_F(AssetsManagerTest, AManagerKeptPastItsGamesEndSendsToNoOne) {
    bundle(kOld);
    publish("2.0", kNew);
    makeManager();
    manager->checkUpdate();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(steps(), (std::vector<std::string>{"UPDATE_AVAILABLE"}));
    listener = nullptr; // removed by the game's end
    nettest::endCurrentDirector();
    talvik2d::EventDispatcher* next = talvik2d::Director::getInstance()->getEventDispatcher();
    next->setEnabled(true);
    std::vector<std::string> heard;
    auto* nextListener = EventListenerAssetsManagerEx::create(
        manager, [&](EventAssetsManagerEx* e) { heard.push_back(codeName(e->getEventCode())); });
    next->addEventListenerWithFixedPriority(nextListener, 1);

    events.clear();
    manager->checkUpdate(); // answered at once, from what it knows
    EXPECT_EQ(manager->getState(), State::UPDATE_NEEDED);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(heard.empty());
    next->removeEventListener(nextListener);
    dropManager(); // the last reference: the kept dispatcher goes with it
}

// --- A manager killed in the middle, then started again -------------------------------------------------

// Run only as the child of KilledManagerFinishesOnRestart: updates, then kills itself at the named point.
TEST(AssetsManagerChild, UpdateUntilKilled) {
    const char* spec = std::getenv("TALVIK_ASSETS_CHILD");
    if (!spec) GTEST_SKIP() << "runs as a child process only";
    std::istringstream in(spec);
    std::string point, manifest, store;
    std::getline(in, point, '|');
    std::getline(in, manifest, '|');
    std::getline(in, store, '|');
    talvik2d::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    if (point == "failed") {
        // Assets without a digest, so that only the saves tell a resumed run what was done; one save an asset.
        AssetsManagerEx::Settings settings;
        settings.allowUnverifiedAssets = true;
        settings.temporaryManifestSeconds = 0;
        AssetsManagerEx::setDefaultSettings(settings);
    }
    if (point.compare(0, 8, "install:") == 0) {
        const size_t at = static_cast<size_t>(std::atoi(point.c_str() + 8));
        AssetsManagerEx::setInstallStepHook([at](size_t step) {
            if (step == at) ::raise(SIGKILL);
        });
    }
    if (point.compare(0, 5, "undo:") == 0) {
        const size_t at = static_cast<size_t>(std::atoi(point.c_str() + 5));
        AssetsManagerEx::setUndoStepCheck([at](size_t step) {
            if (step == at) ::raise(SIGKILL);
            return true;
        });
    }
    auto* manager = new AssetsManagerEx(manifest, store);
    // "install:N" dies as the install is about to take its N-th step, "undo:N" as a failed install's undo is about to
    // put back its N-th, "asset:N" at the N-th downloaded asset, "ms:N" that long after the update began, "failed" as
    // it hears the batch fail.
    const int count = point.find(':') == std::string::npos ? 0 : std::atoi(point.c_str() + point.find(':') + 1);
    int downloaded = 0;
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* e) {
        if (point == "failed" && e->getEventCode() == EventAssetsManagerEx::EventCode::UPDATE_FAILED) ::raise(SIGKILL);
        if (e->getEventCode() != EventAssetsManagerEx::EventCode::ASSET_DOWNLOADED) return;
        ++downloaded;
        if (point == "downloading" || (point.compare(0, 6, "asset:") == 0 && downloaded == count)) ::raise(SIGKILL);
    });
    if (point.compare(0, 3, "ms:") == 0) {
        std::thread([count] {
            std::this_thread::sleep_for(std::chrono::milliseconds(count));
            ::raise(SIGKILL);
        }).detach();
    }
    talvik2d::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    manager->update();
    nettest::pumpUntil([&] {
        if (point == "unzipping" && manager->getState() == State::UNZIPPING) ::raise(SIGKILL);
        return false;
    });
    FAIL() << "was not killed";
}

int runChild(const std::string& spec) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=AssetsManagerChild.UpdateUntilKilled";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).compare(0, 6, "GTEST_") != 0) env.push_back(*e);
    env.push_back("TALVIK_ASSETS_CHILD=" + spec);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST_F(AssetsManagerTest, KilledManagerFinishesOnRestart) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    for (const char* point : {"downloading", "unzipping"}) {
        SCOPED_TRACE(point);
        std::filesystem::remove_all(work);
        bundle(kOld);
        exttest::writeFile(store + "a.txt", "old a");
        std::vector<Asset> assets = {{"a.txt", "new a"},
                                     {"pack.zip", exttest::readFile(fixtures + "many.zip"), "pack.zip", true},
                                     {"z.txt", "new z"}};
        publish("3.0", assets);
        // One download at a time finishes first; the others wait long enough for the kill.
        setFaults(std::string(point) == "downloading"
                      ? R"({"@pkg/pack.zip":{"delay_ms":2000},"@pkg/z.txt":{"delay_ms":2000}})"
                      : "{}");
        ASSERT_EQ(runChild(std::string(point) + "|" + localManifest + "|" + store), SIGKILL);
        // The game sees the old version until the install is done.
        EXPECT_EQ(exttest::readFile(store + "a.txt"), "old a");
        setFaults("{}");
        skipRequests();
        makeManager();
        events.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(events);
        EXPECT_EQ(exttest::readFile(store + "a.txt"), "new a");
        EXPECT_EQ(exttest::readFile(store + "z.txt"), "new z");
        EXPECT_EQ(exttest::readFile(store + "m299.txt"), "x");
        for (const std::string& r : takeRequests()) EXPECT_NE(r, "pkg/a.txt") << "fetched again";
    }
}

// A kill at any moment leaves what a new run resumes from: the assets fetched before it are not fetched again
// (the resume manifest is written only now and then, the staged files say what is done), and the update completes.
TEST_F(AssetsManagerTest, AManagerKilledAtAnyMomentResumesWithoutRefetchingWhatItHad) {
    std::vector<Asset> assets;
    for (int i = 0; i < 200; ++i)
        assets.emplace_back("many/f" + std::to_string(i) + ".txt", "asset " + std::to_string(i));
    for (const std::string point : {"asset:1", "asset:120", "ms:100", "ms:300"}) {
        SCOPED_TRACE(point);
        std::filesystem::remove_all(work);
        bundle(kOld);
        publish("4.0", assets);
        ASSERT_EQ(runChild(point + "|" + localManifest + "|" + store), SIGKILL);
        // What the child had fetched whole. Its last requests may reach the peer's log only after it died (the
        // peer reads them late on a busy machine), so the new run is judged by what it asks for, not by lines.
        std::set<std::string> had;
        for (const Asset& a : assets)
            if (exttest::readFile(store + ".update-staging/" + a.key) == a.bytes) had.insert("pkg/" + a.key);
        skipRequests();
        makeManager();
        events.clear();
        messages.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd(30000));
        const std::string end = steps().back();
        // A timed kill may come after the child had installed everything.
        EXPECT_TRUE(end == "UPDATE_COMPLETED" || (point[0] == 'm' && end == "NO_UPDATE_NEEDED"))
            << ::testing::PrintToString(steps());
        for (const Asset& a : assets) EXPECT_EQ(exttest::readFile(store + a.key), a.bytes) << a.key;
        if (point[0] != 'a') continue;
        const int left = 200 - std::atoi(point.c_str() + 6);
        EXPECT_GE(had.size(), static_cast<size_t>(200 - left));
        for (const std::string& r : takeRequests())
            EXPECT_EQ(had.count(r.substr(0, r.find(' '))), 0u) << "fetched again what was done: " << r;
        int remaining = -1;
        const std::string prefix = "Resuming from previous unfinished update, ";
        for (const std::string& m : messages)
            if (m.compare(0, prefix.size(), prefix) == 0) remaining = std::atoi(m.c_str() + prefix.size());
        EXPECT_GE(remaining, 0) << ::testing::PrintToString(messages);
        EXPECT_LE(remaining, left);
    }
}

// A run killed as it hears its batch fail has written, by then, what a new run resumes from: the new run fetches
// exactly the assets that failed, though only the resume manifest can tell it which staged files are done (the
// assets have no digest), after as many saves as assets.
TEST_F(AssetsManagerTest, ARunKilledAtItsFailureResumesExactlyWhatFailed) {
    std::vector<Asset> assets;
    for (int i = 0; i < 400; ++i) {
        assets.emplace_back("many/f" + std::to_string(i) + ".txt", "asset " + std::to_string(i));
        assets.back().md5 = "unverified";
    }
    const std::set<std::string> failing = {"pkg/many/f3.txt", "pkg/many/f150.txt", "pkg/many/f399.txt"};
    bundle(kOld);
    publish("5.0", assets);
    std::string faults = "{";
    for (const std::string& path : failing)
        faults += std::string(faults.size() > 1 ? "," : "") + "\"@" + path + "\":{\"status\":500,\"times\":1}";
    setFaults(faults + "}");
    ASSERT_EQ(runChild("failed|" + localManifest + "|" + store), SIGKILL);
    for (const Asset& a : assets) {
        const bool failed = failing.count("pkg/" + a.key) != 0;
        EXPECT_EQ(exttest::exists(store + ".update-staging/" + a.key), !failed) << a.key;
    }
    setFaults("{}");
    skipRequests();
    AssetsManagerEx::Settings settings;
    settings.allowUnverifiedAssets = true;
    AssetsManagerEx::setDefaultSettings(settings);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd(30000));
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(steps());
    EXPECT_TRUE(said("Resuming from previous unfinished update, 3 files remains to be finished."))
        << ::testing::PrintToString(messages);
    std::set<std::string> fetched;
    for (const std::string& r : takeRequests())
        if (r.compare(0, 4, "pkg/") == 0) fetched.insert(r);
    EXPECT_EQ(fetched, failing);
    for (const Asset& a : assets) EXPECT_EQ(exttest::readFile(store + a.key), a.bytes) << a.key;
}

std::map<std::string, std::string> AssetsManagerTest::storeAndPublish(const std::vector<Asset>& stored,
                                                                      const std::vector<Asset>& published) {
    std::filesystem::remove_all(work);
    bundle(kOld);
    exttest::writeFile(store + "project.manifest",
                       manifestText("2.0", url("pkg"), url("project.manifest"), url("version.manifest"), stored));
    for (const Asset& a : stored) exttest::writeFile(store + a.key, a.bytes);
    publish("3.0", published);
    return installedFiles(store);
}

// An install killed after its commit point is finished by the next start. When that finish cannot place a file, its
// undo puts back the killed run's steps too: the version before comes back whole, the files the killed run had moved
// aside included, and the cached manifest describes it; once the file can be placed the update resumes with the staged
// files and completes. A finish that can place every file installs the new version whole; a start that cannot read
// the install manifest puts the killed run's steps back.
TEST_F(AssetsManagerTest, AKilledInstallIsFinishedOrUndoneWholeAtTheNextStart) {
    const std::vector<Asset> v2 = {{"a.txt", "v2 a"},          {"b.txt", "v2 b"},    {"level", "v2 level"},
                                   {"maps/one.txt", "v2 one"}, {"keep.txt", "kept"}, {"gone.txt", "gone"},
                                   {"zlocked/z.txt", "v2 z"}};
    const std::vector<Asset> v3 = {{"a.txt", "v3 a"},        {"b.txt", "v3 b"},     {"level/data.txt", "v3 level"},
                                   {"maps", "v3 maps"},      {"new/c.txt", "v3 c"}, {"keep.txt", "kept"},
                                   {"zlocked/z.txt", "v3 z"}};
    std::map<std::string, std::string> v3Digests;
    for (const Asset& a : v3) v3Digests[a.key] = exttest::md5Of(a.bytes);
    // The install's steps in name order: 0 a.txt aside, 1 a.txt in, 2-3 b.txt, 4 level aside, 5 level made a folder,
    // 6 level/data.txt in, 7 maps aside, 8 maps in, 9 new made, 10 new/c.txt in, 11 zlocked/z.txt aside, 12 in.
    // "undo:N": the killed run's install could not place zlocked/z.txt (locked) and was killed as its undo was about
    // to put back step N.
    for (const std::string point : {"install:0", "install:1", "install:3", "install:5", "install:6", "install:8",
                                    "install:10", "install:11", "install:12", "undo:9", "undo:4", "undo:0"}) {
        const bool inUndo = point.compare(0, 5, "undo:") == 0;
        const int killAt = inUndo ? -1 : std::atoi(point.c_str() + 8);
        for (const std::string finish : {"fails", "succeeds", "has no manifest"}) {
            SCOPED_TRACE("killed at " + point + ", the finish " + finish);
            const bool finishFails = finish == "fails", manifestLost = finish == "has no manifest";
            struct Unlock {
                std::string path;
                ~Unlock() { lockFolder(path, false); }
            } unlock{store + "zlocked"};
            const std::map<std::string, std::string> old = storeAndPublish(v2, v3);
            if (inUndo && !lockFolder(store + "zlocked", true)) GTEST_SKIP() << "this file system cannot lock a folder";
            ASSERT_EQ(runChild(point + "|" + localManifest + "|" + store), SIGKILL);
            if (!finishFails) lockFolder(store + "zlocked", false);
            ASSERT_TRUE(exttest::exists(store + "project.manifest.install"));
            if (finishFails && !inUndo && !lockFolder(store + "zlocked", true))
                GTEST_SKIP() << "this file system cannot lock a folder";
            if (manifestLost) exttest::writeFile(store + "project.manifest.install", "{\"version\":");
            skipRequests();
            makeManager();
            std::string version;
            if (finish == "succeeds") {
                EXPECT_EQ(manager->getLocalManifest()->getVersion(), "3.0");
                EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
                EXPECT_EQ(version, "3.0");
                EXPECT_EQ(digestsThere(store), v3Digests);
                EXPECT_FALSE(exttest::exists(store + ".update-previous"));
                EXPECT_FALSE(exttest::exists(store + ".update-staging"));
                EXPECT_FALSE(exttest::exists(store + ".update-steps"));
                dropManager();
                continue;
            }
            if (finishFails && killAt > 11) {
                // The killed run moved zlocked/z.txt aside, which cannot go back into the locked folder: the shipped
                // files count and the old one waits, until a start after the folder is unlocked finishes the undo.
                EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
                EXPECT_TRUE(exttest::exists(store + ".update-undo"));
                EXPECT_FALSE(exttest::exists(store + "project.manifest"));
                EXPECT_EQ(exttest::readFile(store + ".update-previous/zlocked/z.txt"), "v2 z");
                lockFolder(store + "zlocked", false);
                makeManager();
            }
            // Every file of the version before, with its bytes, and nothing of the new one.
            EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
            EXPECT_EQ(installedFiles(store), old);
            EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
            EXPECT_EQ(version, "2.0");
            EXPECT_FALSE(exttest::exists(store + ".update-previous"));
            EXPECT_FALSE(exttest::exists(store + ".update-undo"));
            EXPECT_FALSE(exttest::exists(store + ".update-steps"));

            lockFolder(store + "zlocked", false);
            makeManager();
            EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
            events.clear();
            manager->update();
            ASSERT_TRUE(waitForEnd());
            EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
            // Resumed from the staged files the undo gave back (with no install manifest, nothing tells they are done).
            if (finishFails) {
                EXPECT_EQ(takeAssetRequests(), std::vector<std::string>());
            }
            EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
            EXPECT_EQ(version, "3.0");
            EXPECT_EQ(digestsThere(store), v3Digests);
            dropManager();
        }
    }
}

// A record of an undo, or an install's journal, that no undo can follow (empty, cut in an entry, a step out of the
// storage, from the root or at the storage's own files) is set aside inside the storage and said once; what the
// storage held is no version: the game has the shipped files, and the next update starts over and completes.
TEST_F(AssetsManagerTest, ARecordNoUndoCanFollowIsSetAsideAndTheNextUpdateStartsOver) {
    const std::vector<Asset> v2 = {{"a.txt", "v2 a"}, {"data/f1", "v2 f1"}, {"keep.txt", "kept"}};
    const std::vector<Asset> v3 = {
        {"a.txt", "v3 a"}, {"data/f1", "v3 f1"}, {"keep.txt", "kept"}, {"new.txt", "v3 new"}};
    const std::string whole = R"({"steps":[{"kind":"moved","from":"a.txt","to":".update-previous/a.txt"}]})";
    auto line = [](const char* kind, const char* from, const char* to) {
        return std::string("{\"kind\":\"") + kind + "\",\"from\":\"" + from + "\",\"to\":\"" + to + "\"}";
    };
    auto record = [&](const char* kind, const char* from, const char* to) {
        return "{\"steps\":[" + line(kind, from, to) + "]}";
    };
    struct Row {
        const char* name;
        const char* file;
        std::string bytes;
        const char* foreign = nullptr; // a file of no install, below the storage
        const char* link = nullptr;    // a link to the storage's data folder, below the storage
    };
    const std::vector<Row> rows = {
        {"an empty record", ".update-undo", ""},
        {"a record cut in an entry", ".update-undo", whole.substr(0, whole.size() - 12)},
        {"a record's step out of the storage", ".update-undo", record("moved", "../outside.txt", "a.txt")},
        {"a record's step from the root", ".update-undo", record("moved", "/tmp/a.txt", "a.txt")},
        {"a record's step at the storage's own files", ".update-undo", record("folder", "project.manifest", "")},
        {"a journal's step out of the storage", ".update-steps",
         line("moved", ".update-staging/a.txt", "../outside.txt") + "\n"},
        {"a journal's step at the storage's own files", ".update-steps",
         line("moved", ".update-undo", "a.txt") + "\n" + line("folder", "data", "") + "\n"},
        {"a record's folder that holds files of no install", ".update-undo", record("folder", "extra", ""),
         "extra/user.txt"},
        {"a record's step through a link inside the storage", ".update-undo", record("moved", "inner/x", "data/f1"),
         nullptr, "inner"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        storeAndPublish(v2, v3);
        exttest::writeFile(work + "outside.txt", "outside");
        exttest::writeFile(store + row.file, row.bytes);
        if (row.foreign) exttest::writeFile(store + row.foreign, "no install's");
        if (row.link) std::filesystem::create_directory_symlink(store + "data", store + row.link);
        // A journal is followed by the start after a kill whose install manifest was lost.
        if (std::string(row.file) == ".update-steps") exttest::writeFile(store + "project.manifest.install", "{");
        makeManager();
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
        const std::string aside = store + row.file + ".damaged";
        EXPECT_TRUE(exttest::exists(aside));
        // A record the undo followed as far as it could is set aside as it was written again: the steps left.
        if (row.foreign || row.link) {
            EXPECT_NE(exttest::readFile(aside).find(row.foreign ? "\"extra\"" : "\"inner/x\""), std::string::npos);
        } else {
            EXPECT_EQ(exttest::readFile(aside), row.bytes);
        }
        EXPECT_FALSE(exttest::exists(store + row.file));
        events.clear();
        messages.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
        // Fetched as by a first update: every file the shipped version does not hold as the new one has it.
        std::string version;
        std::map<std::string, std::string> described = digestsDescribed(store, &version);
        described.erase("keep.txt");
        std::map<std::string, std::string> there = digestsThere(store);
        there.erase(std::string(row.file) + ".damaged");
        // A file of no install is the game's: it stays.
        if (row.foreign) {
            EXPECT_EQ(exttest::readFile(store + row.foreign), "no install's");
            there.erase(row.foreign);
        }
        EXPECT_EQ(there, described);
        EXPECT_EQ(version, "3.0");
        EXPECT_EQ(exttest::readFile(store + "a.txt"), "v3 a");
        EXPECT_EQ(exttest::readFile(work + "outside.txt"), "outside");
        dropManager();
        std::filesystem::remove(aside);
    }
}

// Starting over (a record no undo can follow: empty, cut, a step out of the storage, a named pipe, one past the
// bound; or a shipped version newer than the stored one) removes what the manager put in the storage and nothing
// else: the game's save, its store, its files (one in a folder an asset made too), a link and what it points to,
// and a file system mounted inside stay whole; the damaged record is set aside inside the storage; one line says
// what went.
TEST_F(AssetsManagerTest, StartingOverRemovesOnlyWhatTheManagerPutThere) {
    const std::vector<Asset> v2 = {{"a.txt", "v2 a"}, {"data/f1", "v2 f1"}, {"deep/er/f2", "v2 f2"}};
    const std::vector<Asset> v3 = {{"a.txt", "v3 a"}, {"data/f1", "v3 f1"}};
    const std::string cut = R"({"steps":[{"kind":"moved","from":"a.txt","to":".update-previous/a.txt"}]})";
    struct Row {
        const char* name;
        const char* file; // the record; null: the shipped version is newer
        std::function<void(const std::string&)> make;
    };
    auto text = [](std::string bytes) { return [bytes](const std::string& path) { exttest::writeFile(path, bytes); }; };
    const std::vector<Row> rows = {
        {"an empty record", ".update-undo", text("")},
        {"a record cut in an entry", ".update-undo", text(cut.substr(0, cut.size() - 12))},
        {"a journal's step out of the storage", ".update-steps",
         text(R"({"kind":"moved","from":".update-staging/a.txt","to":"../outside.txt"})"
              "\n")},
        {"a record that is a named pipe", ".update-undo",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"a journal that is a named pipe", ".update-steps",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"a record past the bound", ".update-undo",
         [](const std::string& path) {
             // 100 MB, sparse: its size alone makes it damaged, unread.
             exttest::writeFile(path, "{\"steps\":[");
             ASSERT_EQ(::truncate(path.c_str(), 100 << 20), 0);
         }},
        {"a newer shipped version", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        storeAndPublish(v2, v3);
        if (!row.file) bundle(kOld, "5.0");
        // The game's own things in the storage folder.
        exttest::writeFile(store + "save.txt", "slot 1");
        exttest::writeFile(store + "hot/saves/s.txt", "slot 2");
        exttest::writeFile(store + "data/mine.txt", "beside an asset");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(std::string(store + "data.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kv(k, v); INSERT INTO kv VALUES('level', '7');", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        exttest::writeFile(work + "photos/p.jpg", "a photo");
        std::filesystem::create_directory_symlink(work + "photos", store + "photos");
        std::filesystem::create_symlink(work + "photos/p.jpg", store + "a.txt.link");
        testkit::ScratchMount disk(store + "disk");
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        exttest::writeFile(store + "disk/user.txt", "the user's");
        if (row.file) row.make(store + row.file);
        if (row.file && std::string(row.file) == ".update-steps")
            exttest::writeFile(store + "project.manifest.install", "{");

        const bool resetPeak = nettest::resetPeakResident();
        const size_t residentBefore = nettest::presentResident();
        const std::string said = testkit::capturedLog([&] { makeManager(); });
        // A record past the bound is damaged by its size, never read whole into memory.
        if (std::string(row.name) == "a record past the bound" && resetPeak) {
            EXPECT_LT(nettest::peakResidentGrowthSince(residentBefore), size_t(48) << 20);
            EXPECT_LE(std::filesystem::file_size(store + row.file + ".damaged"), size_t(1) << 20);
        }
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), row.file ? "1.0" : "5.0");
        // What the manager put there is gone.
        for (const char* gone : {"a.txt", "data/f1", "deep", "project.manifest", "project.manifest.install"})
            EXPECT_FALSE(exttest::exists(store + gone)) << gone;
        if (row.file) {
            EXPECT_FALSE(exttest::exists(store + row.file));
            EXPECT_TRUE(std::filesystem::is_regular_file(store + row.file + ".damaged"));
            EXPECT_FALSE(exttest::exists(store.substr(0, store.size() - 1) + row.file + ".damaged"));
        }
        size_t lines = 0;
        for (size_t at = said.find("starting over"); at != std::string::npos; at = said.find("starting over", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << said;
        EXPECT_NE(said.find("removed 3 installed files (a.txt, data/f1, deep/er/f2)"), std::string::npos) << said;
        // Everything else stays whole.
        EXPECT_EQ(exttest::readFile(store + "save.txt"), "slot 1");
        EXPECT_EQ(exttest::readFile(store + "hot/saves/s.txt"), "slot 2");
        EXPECT_EQ(exttest::readFile(store + "data/mine.txt"), "beside an asset");
        ASSERT_EQ(sqlite3_open(std::string(store + "data.sqlite").c_str(), &db), SQLITE_OK);
        std::string level;
        sqlite3_exec(
            db, "SELECT v FROM kv WHERE k = 'level'",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                return 0;
            },
            &level, nullptr);
        sqlite3_close(db);
        EXPECT_EQ(level, "7");
        EXPECT_TRUE(std::filesystem::is_symlink(store + "photos"));
        EXPECT_TRUE(std::filesystem::is_symlink(store + "a.txt.link"));
        EXPECT_EQ(exttest::readFile(work + "photos/p.jpg"), "a photo");
        struct stat mountedDisk {}, storage {};
        ASSERT_EQ(::stat((store + "disk").c_str(), &mountedDisk), 0);
        ASSERT_EQ(::stat(store.c_str(), &storage), 0);
        EXPECT_NE(mountedDisk.st_dev, storage.st_dev) << "the mount is gone";
        EXPECT_EQ(exttest::readFile(store + "disk/user.txt"), "the user's");
        dropManager();
    }
}

// A disk that is full once the last asset is in (at the install manifest's write): the script hears UPDATE_FAILED,
// and the version before stays whole, project.manifest describing the files there; with room again the update
// completes.
TEST_F(AssetsManagerTest, AFullDiskAtTheInstallManifestFailsTheUpdateAndKeepsTheVersionBefore) {
    const std::vector<Asset> v2 = {{"a.txt", "v2 a"}, {"b.txt", "v2 b"}};
    const std::vector<Asset> v3 = {{"a.txt", "v3 a"}, {"b.txt", "v3 b"}, {"c.txt", "v3 c"}};
    std::filesystem::remove_all(work);
    testkit::ScratchMount disk(store, "size=1m");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    bundle(kOld);
    exttest::writeFile(store + "project.manifest",
                       manifestText("2.0", url("pkg"), url("project.manifest"), url("version.manifest"), v2));
    for (const Asset& a : v2) exttest::writeFile(store + a.key, a.bytes);
    publish("3.0", v3);
    const std::map<std::string, std::string> before = installedFiles(store);
    // The last asset in: the disk is filled to its last byte.
    const std::string filler = store + "filler";
    size_t downloaded = 0;
    eventHook = [&](const std::string& event) {
        if (event.compare(0, 16, "ASSET_DOWNLOADED") != 0 || ++downloaded < 3) return;
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'f');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        while (::write(fd, chunk.data(), 1) > 0) {
        }
        ::close(fd);
    };
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    eventHook = nullptr;
    EXPECT_EQ(downloaded, 3u);
    EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
    EXPECT_NE(messages.back().find("project.manifest.install"), std::string::npos) << messages.back();
    EXPECT_FALSE(hasEvent("UPDATE_COMPLETED"));
    std::filesystem::remove(filler);
    std::map<std::string, std::string> after = installedFiles(store);
    EXPECT_EQ(after, before);
    std::string version;
    EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
    EXPECT_EQ(version, "2.0");

    // The next start has the version before; with room, the update resumes and completes.
    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
    EXPECT_EQ(exttest::readFile(store + "c.txt"), "v3 c");
    EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
    EXPECT_EQ(version, "3.0");
    dropManager();
}

// Each step of an install is on the disk in the journal before it is taken: a kill between the two leaves a step
// written down and not taken, which the next start passes over, never one taken and not written down, which no
// start could put back.
TEST_F(AssetsManagerTest, EveryInstallStepIsInTheJournalBeforeItIsTaken) {
    const std::vector<Asset> v2 = {{"a.txt", "v2 a"}, {"level", "v2 level"}, {"keep.txt", "kept"}};
    const std::vector<Asset> v3 = {
        {"a.txt", "v3 a"}, {"level/data.txt", "v3 level"}, {"new/c.txt", "v3 c"}, {"keep.txt", "kept"}};
    storeAndPublish(v2, v3);
    std::mutex held;
    std::vector<std::string> found; // what each step's hook saw: the journal's last line and whether it was taken
    struct Disarm {
        ~Disarm() { AssetsManagerEx::setInstallStepHook(nullptr); }
    } disarm;
    const std::string root = store;
    AssetsManagerEx::setInstallStepHook([&](size_t step) {
        const std::string journal = exttest::readFile(root + ".update-steps");
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = journal.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(journal.substr(start, end - start));
        std::string seen = std::to_string(step) + ": " + std::to_string(lines.size()) + " lines";
        JsonValue last;
        if (!lines.empty() && parseJson(lines.back(), &last) && last.find("kind") && last.find("from")) {
            const std::string from = root + last.find("from")->asString();
            // Not taken yet: what a move takes is still there, a folder to make is not.
            const bool folder = last.find("kind")->asString() == "folder";
            seen += std::filesystem::exists(std::filesystem::symlink_status(from)) != folder ? ", not taken" : ", taken";
        }
        std::lock_guard<std::mutex> lock(held);
        found.push_back(seen);
    });
    makeManager();
    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
    std::lock_guard<std::mutex> lock(held);
    // a.txt aside, a.txt in, level aside, level made, level/data.txt in, new made, new/c.txt in.
    ASSERT_EQ(found.size(), 7u);
    for (size_t step = 0; step < found.size(); ++step)
        EXPECT_EQ(found[step], std::to_string(step) + ": " + std::to_string(step + 1) + " lines, not taken");
}

// A folder the install made, swapped for a link while it installs (a racing process): no later step stands on the
// link nor makes the folder a second time; the install fails and is put back, and the next start and update
// bring every file of the new version, the folder the link reached untouched.
TEST_F(AssetsManagerTest, AFolderTheInstallMadeSwappedForALinkFailsTheInstallNotAFile) {
    const std::vector<Asset> v2 = {{"a.txt", "v2 a"}, {"keep.txt", "kept"}};
    const std::vector<Asset> v3 = {
        {"a.txt", "v3 a"}, {"data/f1", "v3 f1"}, {"data/f2", "v3 f2"}, {"keep.txt", "kept"}};
    storeAndPublish(v2, v3);
    exttest::writeFile(work + "outside/f0", "outside");
    const std::string root = store;
    const std::string away = work + "data-away";
    std::atomic<bool> swapped{false};
    struct Disarm {
        ~Disarm() { AssetsManagerEx::setInstallStepHook(nullptr); }
    } disarm;
    // Steps: 0 a.txt aside, 1 a.txt in, 2 data made, 3 data/f1 in, then data/f2, with data swapped before it.
    AssetsManagerEx::setInstallStepHook([&](size_t step) {
        if (step != 4 || swapped) return;
        swapped = true;
        std::filesystem::rename(root + "data", away);
        std::filesystem::create_directory_symlink(work + "outside", root + "data");
    });
    makeManager();
    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(swapped);
    AssetsManagerEx::setInstallStepHook(nullptr);
    std::string version;
    if (steps().back() == "UPDATE_COMPLETED") {
        // Completed: then with every file of the new version.
        EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
    }
    EXPECT_EQ(exttest::readFile(work + "outside/f0"), "outside");
    EXPECT_FALSE(exttest::exists(work + "outside/f2"));
    // The racing process is done: the link stays or goes, its folder is its own.
    std::filesystem::remove(root + "data");
    std::filesystem::remove_all(away);
    for (int start = 0; start < 2 && manager->getLocalManifest()->getVersion() != "3.0"; ++start) {
        makeManager();
        events.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
    }
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(messages);
    EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
    EXPECT_EQ(version, "3.0");
    EXPECT_EQ(exttest::readFile(store + "data/f1"), "v3 f1");
    EXPECT_EQ(exttest::readFile(store + "data/f2"), "v3 f2");
    EXPECT_EQ(exttest::readFile(work + "outside/f0"), "outside");
}

// A start that finishes a recorded undo and is killed in the middle leaves the rest to the start after it, which
// passes over the steps back already: a folder the install made and the undo removed, with the old file put back in
// its place, is not taken for that folder. The version before comes back whole.
TEST_F(AssetsManagerTest, AStartKilledWhileItFinishesAnUndoLosesNothing) {
    const std::vector<Asset> v2 = {
        {"a.txt", "v2 a"}, {"level", "v2 level"}, {"keep.txt", "kept"}, {"zlocked/z.txt", "v2 z"}};
    const std::vector<Asset> v3 = {{"a.txt", "v3 a"},
                                   {"level/data.txt", "v3 level"},
                                   {"new/c.txt", "v3 c"},
                                   {"keep.txt", "kept"},
                                   {"zlocked/z.txt", "v3 z"}};
    // The install's steps: 0 a.txt aside, 1 a.txt in, 2 level aside, 3 level made a folder, 4 level/data.txt in,
    // 5 new made, 6 new/c.txt in; zlocked/z.txt cannot be moved aside. The undo is refused at one step (the rest is
    // recorded) and the start that finishes it is killed as it is about to put back another.
    struct Row {
        int refusedAt;
        int killedAt;
    } rows[] = {{6, 1}, {4, 2}, {3, 0}, {6, 5}};
    struct Disarm {
        ~Disarm() { AssetsManagerEx::setUndoStepCheck(nullptr); }
    } disarm;
    for (const Row& row : rows) {
        SCOPED_TRACE("refused at " + std::to_string(row.refusedAt) + ", killed at " + std::to_string(row.killedAt));
        struct Unlock {
            std::string path;
            ~Unlock() { lockFolder(path, false); }
        } unlock{store + "zlocked"};
        const std::map<std::string, std::string> old = storeAndPublish(v2, v3);
        if (!lockFolder(store + "zlocked", true)) GTEST_SKIP() << "this file system cannot lock a folder";
        const int refuse = row.refusedAt;
        AssetsManagerEx::setUndoStepCheck([refuse](size_t step) { return static_cast<int>(step) != refuse; });
        makeManager();
        events.clear();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
        AssetsManagerEx::setUndoStepCheck(nullptr);
        dropManager();
        ASSERT_TRUE(exttest::exists(store + ".update-undo"));
        lockFolder(store + "zlocked", false);

        ASSERT_EQ(runChild("undo:" + std::to_string(row.killedAt) + "|" + localManifest + "|" + store), SIGKILL);
        EXPECT_TRUE(exttest::exists(store + ".update-undo"));
        makeManager();
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
        EXPECT_EQ(installedFiles(store), old);
        std::string version;
        EXPECT_EQ(digestsThere(store), digestsDescribed(store, &version));
        EXPECT_EQ(version, "2.0");
        EXPECT_FALSE(exttest::exists(store + ".update-undo"));
        EXPECT_FALSE(exttest::exists(store + ".update-previous"));
        dropManager();
    }
}

TEST_F(AssetsManagerTest, AssetsNamedWithHashQueryOrPercentAreFetchedUnderTheirOwnNames) {
    bundle(kOld);
    const std::vector<Asset> assets = {
        {"a#b.txt", "hash"}, {"a?b.txt", "query"}, {"%2e%2e/%40x.txt", "percent"}};
    publish("2.0", assets);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_COMPLETED") << ::testing::PrintToString(events);
    for (const Asset& a : assets) EXPECT_EQ(exttest::readFile(store + a.key), a.bytes) << a.key;
    // Each asked for by its own name, the server's decoding of the path giving it back whole.
    std::set<std::string> asked;
    for (const std::string& r : takeAssetRequests()) asked.insert(r);
    EXPECT_EQ(asked, (std::set<std::string>{"pkg/a#b.txt", "pkg/a?b.txt", "pkg/%2e%2e/%40x.txt"}));
}

TEST_F(AssetsManagerTest, AManifestOrAnAssetRedirectedOffTheLoopbackFails) {
    // This machine's own address off the loopback, where nothing listens: a transfer that tried to connect there
    // would fail with another message.
    const std::string away = nettest::nonLoopbackAddress();
    if (away.empty()) GTEST_SKIP() << "this machine has no address off the loopback";
    const std::string awayBase = "http://" + away + ":" + std::to_string(peer->port()) + "/files/" + name + "/";
    bundle(kOld);
    publish("2.0", kNew);
    setFaults("{\"@project.manifest\":{\"redirect\":\"" + awayBase + "project.manifest\"}}");
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "MANIFEST_DOWNLOAD_FAILED:@manifest") << ::testing::PrintToString(events);
    EXPECT_TRUE(said("Refused a redirect off the loopback over plain http: " + awayBase + "project.manifest"))
        << ::testing::PrintToString(messages);
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");

    setFaults("{\"@pkg/a.txt\":{\"redirect\":\"" + awayBase + "pkg/a.txt\"}}");
    makeManager();
    events.clear();
    messages.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(steps().back(), "UPDATE_FAILED") << ::testing::PrintToString(events);
    EXPECT_TRUE(hasEvent("ASSET_DOWNLOAD_FAILED:a.txt"));
    EXPECT_TRUE(hasEvent("ASSET_DOWNLOADED:dir/b.txt"));
    EXPECT_TRUE(said("Refused a redirect off the loopback over plain http: " + awayBase + "pkg/a.txt"))
        << ::testing::PrintToString(messages);
}

} // namespace
