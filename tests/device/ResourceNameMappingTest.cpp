#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"

using namespace filetest;
using talvik2d::FileUtils;
using talvik2d::FileUtilsApple;
using talvik2d::ResourceNameMapping;
using talvik2d::s_resourceKey;
using talvik2d::s_resourceNameMap;
using talvik2d::Value;
using talvik2d::ValueMap;

namespace {

using Paths = std::vector<std::string>;

// The key of the fixture folder "mapped"; every digest below was computed with an independent MD5 tool.
const std::string kKey = "talvik-fixture-key";
const std::string H_a_png = "51210bc59b83c37066898598f07af4c8";
const std::string H_sound = "5d7d695a87f42d1c07966fb9bda49084";
const std::string H_bgm_mp3 = "2e495ba5195a9fed42addf73acd5c998";
const std::string H_mp3s = "f7b4016be8ed5d6762a15b04a2fbb39c";
const std::string H_click_wav = "7fd4cf500000fdcceb5ee04223077ead";
const std::string H_ui = "fde1d108cdb741eed6dcfce42b1b9db5";
const std::string H_data = "c382716b41e72cc2565599c0e82d01f5";
const std::string H_level1_json = "b5c185ffc279aa7ffe2c1cec3e3517fa";
const std::string H_res = "f5638ee835c0f2d998c0a20b71b46c60";
const std::string H_csb2 = "44ccaf7d62210d6a4c1d2204e4ffe774";
const std::string Unkeyed_a_png = "32d3ca5e23f4ccf1e4c8660c40e75f33";
const std::string Unkeyed_b_png = "0a7b8575f81e6d28645879810e6f43a9";

class ResourceNameMappingTest : public FileRulesTest {
protected:
    // What the boot does: the key first, then the map read through the file rules.
    FileUtilsApple* bootMapped() {
        FileUtilsApple* files = installBackEnd(fixture("mapped"));
        s_resourceKey = kKey;
        s_resourceNameMap = files->getValueMapFromFile("vqtn.plist");
        files->purgeCachedEntries();
        return files;
    }
};

TEST_F(ResourceNameMappingTest, HashedNamesAndComponents) {
    s_resourceKey = kKey;
    EXPECT_EQ(ResourceNameMapping::hashedName("a.png"), H_a_png);
    EXPECT_EQ(ResourceNameMapping::hashPathComponents("/sound//bgm.mp3/"), (Paths{H_sound, H_bgm_mp3}));
    EXPECT_TRUE(ResourceNameMapping::hashPathComponents("//").empty());
    s_resourceKey.clear();
    EXPECT_EQ(ResourceNameMapping::hashedName("a.png"), Unkeyed_a_png);

    s_resourceNameMap = ValueMap{{"k1", Value("one")}, {"k3", Value(42)}, {"k4", Value(true)}};
    EXPECT_EQ(ResourceNameMapping::mapPathComponents("k1/k2//k3/k4"), (Paths{"one", "", "42", "true"}));
    EXPECT_EQ(ResourceNameMapping::joinPath({"a", "", "b"}), "a//b");
    EXPECT_EQ(ResourceNameMapping::joinPath({}), "");
}

TEST_F(ResourceNameMappingTest, MapIsReadLikeTheBootReadsIt) {
    bootMapped();
    EXPECT_EQ(s_resourceNameMap.size(), 7u);
    EXPECT_EQ(ResourceNameMapping::mapLookup(H_ui), "u1");
    EXPECT_EQ(ResourceNameMapping::mapLookup(ResourceNameMapping::hashedName("num")), "42") << "numbers as digits";

    // The map may itself be a signed file.
    TempDir dir;
    enableDecryption();
    writeAll(dir / "vqtn.plist", signedBytes(readAll(fixture("mapped/vqtn.plist"))));
    FileUtilsApple* files = installBackEnd(dir.path());
    EXPECT_EQ(files->getValueMapFromFile("vqtn.plist"), s_resourceNameMap);
}

TEST_F(ResourceNameMappingTest, FallbacksFindDisguisedResources) {
    FileUtilsApple* files = bootMapped();
    const std::string root = files->getBundlePath();
    struct Case {
        const char* requested;
        std::string stored;
    } cases[] = {
        {"a.png", H_a_png},                                // 1: hashed file name
        {"sound/bgm.mp3", H_sound + H_bgm_mp3 + ".mp3"},   // 1: folder and file hashed, run together
        {"mp3s/click.wav", H_mp3s + H_click_wav + ".mp3"}, // 1: "mp3" in the folder name
        {"click.wav", H_click_wav},                        // 1: no "mp3" anywhere
        {"ui/icon.png", "u1/icon.png"},                    // 2: mapped folder, plain file name
        {"x/y/z.png", "X//z.png"},                         // 2: an unmapped level is an empty element
        {"data/level1.json", "d9/f7"},                     // 3: every component mapped
        {"plain.txt", "plain.txt"},                        // found by the ordinary search
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files->fullPathForFilename(c.requested), root + c.stored) << c.requested;
        EXPECT_EQ(files->getStringFromFile(c.requested), readAll(root + c.stored)) << c.requested;
    }
    EXPECT_EQ(files->fullPathForFilename("nothing/here.png"), "");
    EXPECT_FALSE(files->isFileExist("nothing/here.png"));
}

TEST_F(ResourceNameMappingTest, WithoutKeyFoldersStayPlain) {
    FileUtilsApple* files = installBackEnd(fixture("mapped"));
    EXPECT_EQ(files->fullPathForFilename("ui/b.png"), files->getBundlePath() + "ui/" + Unkeyed_b_png);
    EXPECT_EQ(files->fullPathForFilename("a.png"), "") << "stored under the keyed digest only";
}

TEST_F(ResourceNameMappingTest, CandidatesInOrderAndCachedUnderTheRequestedName) {
    ProbeFileUtils* files = ProbeFileUtils::install();
    s_resourceKey = kKey;
    EXPECT_EQ(files->fullPathForFilename("sound/bgm.mp3"), "");
    EXPECT_EQ(files->probes, (Paths{"sound/bgm.mp3",              // the ordinary search
                                    H_sound + H_bgm_mp3 + ".mp3", // fallback 1
                                    "/bgm.mp3",                   // fallback 2: the folder maps to nothing
                                    "sound/bgm.mp3"}));           // fallback 3: nothing mapped, the name

    files->existing = {H_sound + H_bgm_mp3 + ".mp3"};
    FileUtils::noteFilesChanged(); // as the write that put it there would
    files->probes.clear();
    EXPECT_EQ(files->fullPathForFilename("sound/bgm.mp3"), H_sound + H_bgm_mp3 + ".mp3");
    files->probes.clear();
    EXPECT_EQ(files->fullPathForFilename("sound/bgm.mp3"), H_sound + H_bgm_mp3 + ".mp3");
    EXPECT_TRUE(files->probes.empty()) << "the fallback's answer is cached under the requested name";
}

TEST_F(ResourceNameMappingTest, CandidateShapes) {
    s_resourceKey = kKey;
    s_resourceNameMap = ValueMap{{H_data, Value("d9")}, {H_level1_json, Value("f7")}};
    EXPECT_EQ(ResourceNameMapping::mappedFolderCandidate("", "a.png"), "/a.png");
    EXPECT_EQ(ResourceNameMapping::mappedFolderCandidate("data/ui/", "a.png"), "d9//a.png");
    EXPECT_EQ(ResourceNameMapping::mappedComponentsCandidate("data/level1.json"), "d9/f7");
    EXPECT_EQ(ResourceNameMapping::mappedComponentsCandidate("data/other.json"), "d9/") << "the last one is empty";
    EXPECT_EQ(ResourceNameMapping::mappedComponentsCandidate("ui/data/x"), "d9/");
    EXPECT_EQ(ResourceNameMapping::mappedComponentsCandidate("q/level1.json"), "f7");
    EXPECT_EQ(ResourceNameMapping::mappedComponentsCandidate("q/r.json"), "q/r.json");
    EXPECT_EQ(ResourceNameMapping::hashedFileCandidate("mp3/x", "mp3/", "x"),
              ResourceNameMapping::hashedName("mp3") + ResourceNameMapping::hashedName("x") + ".mp3");
    s_resourceKey.clear();
    EXPECT_EQ(ResourceNameMapping::hashedFileCandidate("a/b/c.png", "a/b/", "c.png"),
              "a/b/" + ResourceNameMapping::hashedName("c.png"));
}

TEST_F(ResourceNameMappingTest, LookupDictionaryIsNotAppliedToCandidates) {
    FileUtilsApple* files = installBackEnd(fixture("tree"));
    files->setFilenameLookupDictionary(ValueMap{{"c.txt", Value("elsewhere.txt")}});
    // The ordinary search looks for elsewhere.txt; the last fallback searches the requested name itself.
    EXPECT_EQ(files->fullPathForFilename("c.txt"), files->getBundlePath() + "c.txt");
}

TEST_F(ResourceNameMappingTest, SetSearchPathsRules) {
    ProbeFileUtils* files = ProbeFileUtils::install();
    s_resourceKey = kKey;
    struct Case {
        const char* what;
        std::string root;
        ValueMap map;
        Paths given;
        Paths expected;
    } cases[] = {
        {"csb2 forces the list", "", {}, {"csb2"}, {"csb2/", "res2/", "csb/", "res/", ""}},
        {"csb2/ too", "", {}, {"other", "csb2/"}, {"csb2/", "res2/", "csb/", "res/", ""}},
        {"an ordinary list", "", {}, {"assets"}, {"assets/", ""}},
        {"the root is added once", "", {}, {"a", ""}, {"a/", ""}},
        {"an alias has no root prefix", "R", {{H_res, Value("X")}}, {"res"}, {"X/", "R"}},
        {"absolute entries keep no prefix", "R/", {}, {"/abs"}, {"/abs/", "R/"}},
        {"the root alias", "R/", {{ResourceNameMapping::hashedName("R/"), Value("RA")}}, {"p"}, {"R/p/", "RA"}},
        {"the alias of csb2 forces the list",
         "",
         {{H_csb2, Value("c2")}, {H_res, Value("rr")}},
         {"c2/"},
         {"c2/", "res2/", "csb/", "rr/", ""}},
        {"no alias, so / forces nothing", "", {}, {"/"}, {"/", ""}},
        {"an integer alias", "", {{ResourceNameMapping::hashedName("n"), Value(42)}}, {"n"}, {"42/", ""}},
    };
    for (const Case& c : cases) {
        files->setDefaultResourceRootPath(c.root);
        s_resourceNameMap = c.map;
        files->setSearchPaths(c.given);
        EXPECT_EQ(files->getSearchPaths(), c.expected) << c.what;
    }

    // Setting the list empties the cache.
    s_resourceNameMap.clear();
    files->setDefaultResourceRootPath("");
    files->setSearchPaths({""});
    files->existing = {"a.png", "new/a.png"};
    EXPECT_EQ(files->fullPathForFilename("a.png"), "a.png");
    files->setSearchPaths({"new"});
    EXPECT_EQ(files->fullPathForFilename("a.png"), "new/a.png");
}

TEST_F(ResourceNameMappingTest, AddSearchPathRules) {
    ProbeFileUtils* files = ProbeFileUtils::install();
    s_resourceKey = kKey;
    s_resourceNameMap = ValueMap{{H_res, Value("X")}};
    files->setDefaultResourceRootPath("R");
    files->setSearchPaths({"base"});
    files->addSearchPath("res");
    files->addSearchPath("plain", true);
    files->addSearchPath("/abs/dir");
    files->addSearchPath("");
    EXPECT_EQ(files->getSearchPaths(), (Paths{"Rplain/", "Rbase/", "R", "RX/", "/abs/dir/", "R/"}));
}

} // namespace
