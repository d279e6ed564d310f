#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <map>
#include <string>
#include <vector>

#include "ExtensionTestSupport.h"
#include "device/FileUtils.h"
#include "extensions/assets-manager/AssetPath.h"
#include "extensions/assets-manager/Manifest.h"

using talvik2d::extension::isSafeRelativePath;
using talvik2d::extension::Manifest;
using talvik2d::extension::UpdateUnits;

namespace {

struct ManifestFile {
    explicit ManifestFile(const std::string& dir, const std::string& name, const std::string& text) : path(dir + name) {
        exttest::writeFile(path, text);
    }
    std::string path;
};

class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override { dir = exttest::freshDir("manifest"); }
    Manifest* read(const std::string& text, const std::string& name = "m.manifest") {
        ManifestFile file(dir, name, text);
        auto* manifest = new Manifest(file.path);
        manifest->autorelease();
        return manifest;
    }
    std::string dir;
};

TEST_F(ManifestTest, ReadsKeysWithTheirDefaults) {
    Manifest* empty = read("{}");
    EXPECT_TRUE(empty->isLoaded());
    EXPECT_TRUE(empty->isVersionLoaded());
    EXPECT_TRUE(empty->getAssetMap().empty());
    EXPECT_EQ(empty->getVersion(), "");
    EXPECT_EQ(empty->getSearchPaths(), std::vector<std::string>{dir});

    Manifest* m = read(R"({"packageUrl":"cdn/pkg","version":"1.0","remoteVersionUrl":"v","remoteManifestUrl":"m",
        "groupVersions":{"g1":"1.0.1","g2":7},"engineVersion":"3",
        "assets":{"a":{"md5":"X","size":60},
                  "b":{"path":"p/b.png","compressed":"true","downloadState":2.0,"size":"60"},
                  "c":{"compressed":1,"downloadState":4294967296,"size":-1},
                  "d":{"compressed":true,"downloadState":2,"size":4294967296},"e":3},
        "searchPaths":["res",5,"ext/"]})");
    ASSERT_TRUE(m->isLoaded());
    EXPECT_EQ(m->getPackageUrl(), "cdn/pkg/");
    EXPECT_EQ(m->getVersionFileUrl(), "v");
    EXPECT_EQ(m->getManifestFileUrl(), "m");
    EXPECT_EQ(m->getGroups(), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(m->getGroupVersions().at("g2"), "0");
    EXPECT_EQ(m->getEngineVersion(), "3");
    struct Row {
        const char* key;
        const char* md5;
        const char* path;
        bool compressed;
        int state;
        int64_t size;
    } rows[] = {{"a", "X", "a", false, 0, 60},
                {"b", "", "p/b.png", false, 0, -1},
                {"c", "", "c", false, 0, -1},
                {"d", "", "d", true, 2, 4294967296},
                {"e", "", "e", false, 0, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const Manifest::AssetEntry* asset = m->getAsset(row.key);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->md5, row.md5);
        EXPECT_EQ(asset->path, row.path);
        EXPECT_EQ(asset->compressed, row.compressed);
        EXPECT_EQ(asset->state, row.state);
        EXPECT_EQ(asset->size, row.size);
    }
    EXPECT_EQ(m->getSearchPaths(), (std::vector<std::string>{dir, dir + "ext/", dir + "res/"}));
}

TEST_F(ManifestTest, HostileFilesLeaveItUnloadedOrAtDefaults) {
    const std::string& fixtures = exttest::assetFixtures();
    ASSERT_FALSE(fixtures.empty());
    auto* wrong = new Manifest(fixtures + "wrong-types.manifest");
    EXPECT_TRUE(wrong->isLoaded());
    EXPECT_EQ(wrong->getVersion(), "");
    EXPECT_EQ(wrong->getPackageUrl(), "");
    EXPECT_EQ(wrong->getAsset("a")->path, "a");
    EXPECT_FALSE(wrong->getAsset("a")->compressed);
    EXPECT_EQ(wrong->getAsset("a")->state, 0);
    EXPECT_EQ(wrong->getGroupVersions().at("g"), "0");
    EXPECT_EQ(wrong->getSearchPaths().size(), 1u);
    wrong->release();

    auto* dup = new Manifest(fixtures + "duplicates.manifest");
    EXPECT_EQ(dup->getVersion(), "1");
    EXPECT_EQ(dup->getAsset("a")->path, "x");
    dup->release();

    for (const char* text : {"", "{not json", "[1,2]", "\"text\""}) {
        SCOPED_TRACE(text);
        Manifest* m = read(text);
        EXPECT_FALSE(m->isLoaded());
        EXPECT_FALSE(m->isVersionLoaded());
    }
    auto* deep = new Manifest(fixtures + "deep.manifest");
    EXPECT_FALSE(deep->isLoaded());
    deep->release();
    Manifest* big = read("{\"version\":\"" + std::string(Manifest::kMaxFileBytes, 'v') + "\"}");
    EXPECT_FALSE(big->isLoaded());

    // A second read starts from a cleared manifest but keeps the package URL it had.
    Manifest* m = read(R"({"packageUrl":"p","version":"1","assets":{"a":{}}})");
    m->parse(ManifestFile(dir, "second.manifest", R"({"version":"2"})").path);
    EXPECT_EQ(m->getVersion(), "2");
    EXPECT_TRUE(m->getAssetMap().empty());
    EXPECT_EQ(m->getPackageUrl(), "p/");
    m->parse(dir + "missing.manifest");
    EXPECT_FALSE(m->isLoaded());
    EXPECT_EQ(m->getVersion(), "");
}

TEST_F(ManifestTest, SearchPathsGoInFrontAndNeverLeaveTheRoot) {
    talvik2d::FileUtils* files = talvik2d::FileUtils::getInstance();
    const std::vector<std::string> before = files->getSearchPaths();
    Manifest* m = read(R"({"searchPaths":["a","b/","../up","/etc","c\\..\\..\\x"]})");
    EXPECT_EQ(m->getSearchPaths(), (std::vector<std::string>{dir, dir + "b/", dir + "a/"}));
    m->applySearchPaths();
    std::vector<std::string> expected{dir + "a/", dir + "b/", dir};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(files->getSearchPaths(), expected);
    files->setSearchPaths(before);
}

TEST_F(ManifestTest, VersionsCompareAsOpaqueStrings) {
    struct Row {
        const char* a;
        const char* b;
        bool same;
    } rows[] = {
        {R"({"version":"1.0"})", R"({"version":"1.0"})", true},
        {R"({"version":"1.0"})", R"({"version":"1.00"})", false},
        {R"({"version":"1","groupVersions":{"a":"1","b":"2"}})", R"({"version":"1","groupVersions":{"b":"2","a":"1"}})",
         false},
        {R"({"version":"1","groupVersions":{"a":"1"}})", R"({"version":"1","groupVersions":{"a":"2"}})", false},
        {R"({"version":"1","groupVersions":{"a":"1"}})", R"({"version":"1"})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(read(row.a, "a.manifest")->sameVersionAs(read(row.b, "b.manifest")), row.same);
    }
}

TEST_F(ManifestTest, DiffAndResumeUnits) {
    Manifest* older = read(R"({"assets":{"same":{"md5":"1","path":"p1"},"moved":{"md5":"2","path":"old"},
        "changed":{"md5":"3"},"gone":{"md5":"4"}}})",
                           "old.manifest");
    Manifest* newer =
        read(R"({"packageUrl":"http://h/pkg","assets":{"same":{"md5":"1"},"moved":{"md5":"2","path":"new"},
        "changed":{"md5":"33","downloadState":2},"added":{"md5":"5","path":"sub/added"},
        "up":{"path":"../up"},"abs":{"path":"/abs"},"back":{"path":"a\\..\\..\\b"}}})",
             "new.manifest");
    const auto diff = older->diffAgainst(newer);
    std::map<std::string, Manifest::ChangeKind> kinds;
    for (const auto& change : diff) kinds[change.first] = change.second.type;
    EXPECT_EQ(kinds, (std::map<std::string, Manifest::ChangeKind>{{"changed", Manifest::ChangeKind::MODIFIED},
                                                                  {"gone", Manifest::ChangeKind::DELETED},
                                                                  {"added", Manifest::ChangeKind::ADDED},
                                                                  {"up", Manifest::ChangeKind::ADDED},
                                                                  {"abs", Manifest::ChangeKind::ADDED},
                                                                  {"back", Manifest::ChangeKind::ADDED}}));
    EXPECT_EQ(diff.at("changed").asset.md5, "33");
    EXPECT_EQ(diff.at("gone").asset.md5, "4");

    UpdateUnits units;
    units.emplace("same", talvik2d::extension::UpdateUnit{"kept", "kept", "same"});
    newer->collectResumeUnits(units);
    std::map<std::string, std::string> sources;
    for (const auto& unit : units) sources[unit.first] = unit.second.srcUrl + " " + unit.second.storagePath;
    EXPECT_EQ(sources, (std::map<std::string, std::string>{{"same", "kept kept"},
                                                           {"moved", "http://h/pkg/new " + dir + "new"},
                                                           {"added", "http://h/pkg/sub/added " + dir + "sub/added"}}));
}

TEST_F(ManifestTest, MarkedStatesAreSavedAndReadBack) {
    Manifest* m = read(R"({"version":"1","assets":{"a":{"md5":"1","downloadState":0},"b":{"md5":"2"},
        "c":{"downloadState":"x"},"s":"not an object"}})");
    m->markAssetState("a", Manifest::AssetState::DONE);
    m->markAssetState("b", Manifest::AssetState::DOWNLOADING);
    m->markAssetState("c", Manifest::AssetState::DONE);
    m->markAssetState("s", Manifest::AssetState::DONE);
    m->markAssetState("missing", Manifest::AssetState::DONE);
    const std::string saved = dir + "saved.manifest";
    ASSERT_TRUE(m->saveDocument(saved));
    const std::string text = exttest::readFile(saved);
    EXPECT_NE(text.find("\n    \"version\": \"1\",\n"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("missing"), std::string::npos);
    EXPECT_FALSE(exttest::exists(saved + ".saving"));
    auto* back = new Manifest(saved);
    EXPECT_EQ(back->getAsset("a")->state, 2);
    EXPECT_EQ(back->getAsset("b")->state, 1);
    EXPECT_EQ(back->getAsset("c")->state, 2);
    EXPECT_EQ(back->getAsset("s")->state, 0);
    EXPECT_EQ(back->getAsset("s")->path, "s");
    back->release();
    // A file that cannot be written is reported, and the old one stays whole.
    EXPECT_FALSE(m->saveDocument(dir + "no-such-dir/x.manifest"));
    EXPECT_EQ(exttest::readFile(saved), text);
}

// A link (or a stale file) where the new document is written first is replaced, never written through: the file
// it points to keeps its bytes and the saved manifest is a file of its own.
TEST_F(ManifestTest, SavingNeverWritesThroughALink) {
    Manifest* m = read(R"({"version":"1","assets":{}})");
    const std::string outside = dir + "outside.txt";
    const std::string saved = dir + "saved.manifest";
    exttest::writeFile(outside, "keep");
    ASSERT_EQ(::symlink(outside.c_str(), (saved + ".saving").c_str()), 0);
    ASSERT_TRUE(m->saveDocument(saved));
    EXPECT_EQ(exttest::readFile(outside), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(saved));
    auto* back = new Manifest(saved);
    EXPECT_EQ(back->getVersion(), "1");
    back->release();
}

TEST(AssetPathTest, OneRuleForEveryPathFromOutside) {
    struct Row {
        const char* path;
        bool safe;
    } rows[] = {{"a.png", true},
                {"dir/sub/a.png", true},
                {"dir/", true},
                {"a..b/c", true},
                {"", false},
                {"/abs", false},
                {"\\abs", false},
                {"C:x", false},
                {"c:\\x", false},
                {"..", false},
                {"../x", false},
                {"a/../../x", false},
                {"a\\..\\x", false},
                {"a/..", false},
                {"project.manifest", false},
                {"Project.Manifest.Temp", false},
                {"version.manifest", false},
                {".update-staging/x", false},
                {".update-previous/x", false},
                {".update-undo", false},
                {".update-steps", false},
                {"a.png.tmp", false},
                {"sub/project.manifest", true}};
    for (const Row& row : rows) EXPECT_EQ(isSafeRelativePath(row.path), row.safe) << row.path;
    EXPECT_FALSE(isSafeRelativePath(std::string("a\0b", 3)));
}

} // namespace
