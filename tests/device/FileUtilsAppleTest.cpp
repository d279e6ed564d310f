#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "FileTestSupport.h"
#include "device/linux/AppBundle.h"

using namespace filetest;
using talvik2d::FileUtils;
using talvik2d::FileUtilsApple;
using talvik2d::Value;
using talvik2d::ValueMap;
using talvik2d::ValueVector;

namespace {

class ExposedBackEnd : public FileUtilsApple {
public:
    using FileUtilsApple::getFullPathForDirectoryAndFilename;
    using FileUtilsApple::isFileExistInternal;
};

// Restores an environment variable when it goes out of scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        const char* old = std::getenv(name);
        _had = old != nullptr;
        if (old) _old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (_had)
            setenv(_name, _old.c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    const char* _name;
    bool _had = false;
    std::string _old;
};

class FileUtilsAppleTest : public FileRulesTest {};

TEST_F(FileUtilsAppleTest, RelativeNamesComeFromTheBundleOnly) {
    // The tests run in the build folder; a file there is not part of the bundle.
    const std::string cwdOnly = "talvik-cwd-only-" + std::to_string(getpid()) + ".txt";
    writeAll(cwdOnly, "working directory");
    FileUtilsApple* files = installBackEnd(fixture("tree"));
    EXPECT_EQ(files->fullPathForFilename(cwdOnly), "");
    EXPECT_FALSE(files->isFileExist(cwdOnly));
    unlink(cwdOnly.c_str());

    EXPECT_EQ(files->fullPathForFilename("res/a.txt"), files->getBundlePath() + "res/a.txt");
    EXPECT_TRUE(files->isFileExist(files->getBundlePath() + "c.txt"));
    EXPECT_FALSE(files->isFileExist(files->getBundlePath() + "nothing.txt"));
}

TEST_F(FileUtilsAppleTest, BundlePathIsAbsoluteAndChangingItEmptiesTheCache) {
    FileUtils::destroyInstance();
    auto* files = static_cast<FileUtilsApple*>(FileUtils::getInstance());
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string program(exe, static_cast<size_t>(n));
    EXPECT_EQ(files->getBundlePath(), program.substr(0, program.rfind('/') + 1)) << "the program's folder by default";

    files->setBundlePath(fixture("tree"));
    EXPECT_EQ(files->getStringFromFile("a.txt"), "a");
    files->setBundlePath(fixture("tree/res"));
    EXPECT_EQ(files->getStringFromFile("a.txt"), "res/a");

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    files->setBundlePath("relative/root");
    EXPECT_EQ(files->getBundlePath(), std::string(cwd) + "/relative/root/");
}

TEST_F(FileUtilsAppleTest, DirectoryAndFileNameJoin) {
    TempDir dir;
    writeAll(dir / "x/a", "in x");
    writeAll(dir / "xa", "beside x");
    ExposedBackEnd files;
    files.setBundlePath(fixture("tree"));
    // Absolute directories are used as given: no "/" is inserted.
    EXPECT_EQ(files.getFullPathForDirectoryAndFilename(dir / "x/", "a"), dir / "x/a");
    EXPECT_EQ(files.getFullPathForDirectoryAndFilename(dir / "x", "a"), dir / "xa");
    EXPECT_EQ(files.getFullPathForDirectoryAndFilename(dir / "y/", "a"), "");
    // Relative directories are looked up in the bundle, with or without their trailing "/".
    EXPECT_EQ(files.getFullPathForDirectoryAndFilename("res/hd/", "a.txt"), files.getBundlePath() + "res/hd/a.txt");
    EXPECT_EQ(files.getFullPathForDirectoryAndFilename("res/hd", "a.txt"), files.getBundlePath() + "res/hd/a.txt");
    EXPECT_EQ(files.getFullPathForDirectoryAndFilename("", "a.txt"), files.getBundlePath() + "a.txt");
    EXPECT_EQ(files.getFullPathForDirectoryAndFilename("res/", ""), "");

    EXPECT_FALSE(files.isFileExistInternal(""));
    EXPECT_TRUE(files.isFileExistInternal("res/hd/a.txt"));
    EXPECT_TRUE(files.isFileExistInternal("c.txt"));
    EXPECT_FALSE(files.isFileExistInternal("res/c.txt"));
    EXPECT_TRUE(files.isFileExistInternal(dir / "xa"));
}

TEST_F(FileUtilsAppleTest, WritablePath) {
    TempDir dir;
    // A packaged game: the bundle is the game, named from its folder.
    FileUtilsApple* files = installBackEnd(fixture("tree"));
    {
        ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
        EXPECT_EQ(files->getWritablePath(), dir / "talvik/tree/");
        EXPECT_TRUE(files->isDirectoryExist(dir / "talvik/tree")) << "made on first use";
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/ignored");
        ScopedEnv home("HOME", dir.path().c_str());
        EXPECT_EQ(files->getWritablePath(), dir / ".local/share/talvik/tree/");
        EXPECT_TRUE(files->isDirectoryExist(dir / ".local/share/talvik/tree/"));
    }
    files->setWritablePath("/set/by/game");
    EXPECT_EQ(files->getWritablePath(), "/set/by/game") << "stored unchanged";
}

// Games keep their saves apart: each has its own writable folder, named as a desktop application's data
// folder is, and always one folder below the shared root whatever the game calls itself.
TEST_F(FileUtilsAppleTest, EachGameWritesInAFolderNamedFromIt) {
    TempDir dir;
    FileUtilsApple* files = installBackEnd(fixture("tree"));
    ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    auto plist = [](const std::string& entries) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
               "</dict></plist>\n";
    };
    auto identifier = [&](const std::string& id) {
        return plist("<key>CFBundleIdentifier</key><string>" + id + "</string>");
    };
    const std::string longName = std::string(199, 'x') + "\xC3\xA9" + "tail"; // the cut falls inside the e-acute
    struct Case {
        const char* game;
        std::string info; // empty: the game has no Info.plist
        std::string folder;
    } cases[] = {
        {"hill-walk", "", "hill-walk"},
        {"by-id", identifier("org.example.walk"), "org.example.walk"},
        {"by-name", plist("<key>CFBundleName</key><string>Walk \xE6\xB8\xB8</string>"), "Walk \xE6\xB8\xB8"},
        {"empty-id", plist("<key>CFBundleIdentifier</key><string></string><key>CFBundleName</key><string>W</string>"),
         "W"},
        {"number-id", plist("<key>CFBundleIdentifier</key><integer>7</integer>"), "number-id"},
        {"climbs", identifier("../../escape"), "_._.._escape"},
        {"dot-dot", identifier(".."), "_."},
        {"hidden", identifier(".hidden"), "_hidden"},
        {"controls",
         identifier("a\tb\x7F"
                    "c"),
         "a_b_c"},
        {"long", identifier(longName), std::string(199, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        const std::string game = dir / (std::string("games/") + c.game);
        std::filesystem::create_directories(game);
        if (!c.info.empty()) writeAll(game + "/Info.plist", c.info);
        talvik2d::AppBundle::getInstance()->setRoot(game);
        const std::string expected = dir / ("data/talvik/" + c.folder + "/");
        EXPECT_EQ(files->getWritablePath(), expected);
        EXPECT_TRUE(files->isDirectoryExist(expected));
    }
    talvik2d::AppBundle::getInstance()->setRoot("");
    // Nothing was made anywhere else: one folder per game, side by side.
    auto names = [](const std::string& folder) {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) found.insert(entry.path().filename());
        return found;
    };
    std::set<std::string> folders;
    for (const Case& c : cases) folders.insert(c.folder);
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"data", "games"}));
    EXPECT_EQ(names(dir / "data"), std::set<std::string>{"talvik"});
    EXPECT_EQ(names(dir / "data/talvik"), folders);
}

TEST_F(FileUtilsAppleTest, PropertyListFilesThroughTheFileRules) {
    FileUtilsApple* files = installBackEnd(fixture("plists"));
    EXPECT_TRUE(files->getValueMapFromFile("array-xml.plist").empty()) << "the root is an array";
    ValueVector list = files->getValueVectorFromFile("array-binary.plist");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], Value("first"));
    EXPECT_EQ(files->getValueVectorFromFile("array-xml.plist"), list);
    EXPECT_TRUE(files->getValueVectorFromFile("sample-xml.plist").empty()) << "the root is a dictionary";
    EXPECT_TRUE(files->getValueVectorFromFile("missing.plist").empty());
    EXPECT_TRUE(files->getValueMapFromFile("missing.plist").empty());

    ValueMap sample = files->getValueMapFromFile("sample-binary.plist");
    EXPECT_EQ(sample["name"], Value("Talvik"));
    EXPECT_EQ(files->getValueMapFromFile("sample-xml.plist"), sample);

    std::string bytes = readAll(fixture("plists/sample-xml.plist"));
    EXPECT_EQ(files->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size())), sample);
    EXPECT_TRUE(files->getValueMapFromData(bytes.data(), 0).empty());
    EXPECT_TRUE(files->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(files->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size() / 2)).empty())
        << "a cut document is malformed";
}

TEST_F(FileUtilsAppleTest, SignedPropertyListsDecryptOnlyForMaps) {
    TempDir dir;
    enableDecryption();
    writeAll(dir / "map.plist", signedBytes(readAll(fixture("plists/sample-binary.plist"))));
    writeAll(dir / "list.plist", signedBytes(readAll(fixture("plists/array-xml.plist"))));
    FileUtilsApple* files = installBackEnd(dir.path());
    EXPECT_EQ(files->getValueMapFromFile("map.plist")["name"], Value("Talvik"));
    EXPECT_TRUE(files->getValueVectorFromFile("list.plist").empty()) << "the list reader never decrypts";
}

TEST_F(FileUtilsAppleTest, WritingPropertyLists) {
    TempDir dir;
    FileUtilsApple* files = installBackEnd(dir.path());
    ValueMap map{{"text", Value("kept")},
                 {"byte", Value(static_cast<unsigned char>(7))},
                 {"none", Value()},
                 {"nested", Value(ValueVector{Value(1), Value(2.5), Value(true)})}};
    ASSERT_TRUE(files->writeValueMapToFile(map, dir / "map.plist"));
    ValueMap back = files->getValueMapFromFile("map.plist");
    EXPECT_EQ(back,
              (ValueMap{{"text", Value("kept")}, {"nested", Value(ValueVector{Value(1), Value(2.5), Value(true)})}}));
    EXPECT_EQ(readAll(dir / "map.plist").rfind("<?xml", 0), 0u) << "written as XML";

    // writeToFile is the same writer, and a write replaces the whole file.
    ASSERT_TRUE(files->writeToFile(ValueMap{{"only", Value(1)}}, dir / "map.plist"));
    files->purgeCachedEntries();
    EXPECT_EQ(files->getValueMapFromFile("map.plist"), (ValueMap{{"only", Value(1)}}));

    ValueVector list{Value("a"), Value(ValueMap{{"k", Value(-3)}})};
    ASSERT_TRUE(files->writeValueVectorToFile(list, dir / "list.plist"));
    EXPECT_EQ(files->getValueVectorFromFile("list.plist"), list);

    EXPECT_FALSE(files->writeValueMapToFile(map, dir / "no/such/folder/map.plist"));
    EXPECT_FALSE(files->writeValueVectorToFile(list, ""));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".plist."), std::string::npos) << "no temporary left";
}

} // namespace
