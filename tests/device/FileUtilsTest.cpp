#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FileTestSupport.h"
#include "device/linux/FolderTree.h"
#include "runtime/Limits.h"

using namespace filetest;
using talvik2d::Data;
using talvik2d::FileUtils;
using talvik2d::FileUtilsApple;
using talvik2d::Value;
using talvik2d::ValueMap;
using talvik2d::ValueVector;

namespace {

using Paths = std::vector<std::string>;

class FileUtilsTest : public FileRulesTest {};

TEST_F(FileUtilsTest, SearchPathsThenResolutionDirectoriesInOrder) {
    ProbeFileUtils* files = ProbeFileUtils::install();
    files->setSearchPaths({"res/", ""});
    files->setSearchResolutionsOrder({"hd/", ""});
    ASSERT_EQ(files->getSearchPaths(), (Paths{"res/", ""}));

    EXPECT_EQ(files->fullPathForFilename("a.png"), "");
    ASSERT_GE(files->probes.size(), 4u);
    EXPECT_EQ(Paths(files->probes.begin(), files->probes.begin() + 4),
              (Paths{"res/hd/a.png", "res/a.png", "hd/a.png", "a.png"}));

    // The folder of the name goes between the search path and the resolution directory.
    files->probes.clear();
    files->existing = {"res/ui/hd/b.png"};
    EXPECT_EQ(files->fullPathForFilename("ui/b.png"), "res/ui/hd/b.png");
    EXPECT_EQ(files->probes, (Paths{"res/ui/hd/b.png"}));
}

TEST_F(FileUtilsTest, FirstHitOfTheFixtureTreeWins) {
    FileUtilsApple* files = installBackEnd(fixture("tree"));
    files->setSearchPaths({"res/", ""});
    files->setSearchResolutionsOrder({"hd/"});
    const std::string root = files->getBundlePath();
    struct Case {
        const char* name;
        const char* found;
    } cases[] = {
        {"a.txt", "res/hd/a.txt"},
        {"b.txt", "res/b.txt"},
        {"c.txt", "c.txt"},
        {"ui/icon.txt", "res/ui/hd/icon.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files->fullPathForFilename(c.name), root + c.found) << c.name;
        EXPECT_EQ(files->getStringFromFile(c.name), readAll(root + c.found)) << c.name;
    }
    EXPECT_EQ(files->fullPathForFilename("missing.txt"), "");
    EXPECT_FALSE(files->isFileExist("missing.txt"));
    EXPECT_TRUE(files->isFileExist("ui/icon.txt"));
}

TEST_F(FileUtilsTest, CacheAnswersUntilPurged) {
    ProbeFileUtils* files = ProbeFileUtils::install();
    files->existing = {"a.png"};
    EXPECT_EQ(files->fullPathForFilename("a.png"), "a.png");
    EXPECT_EQ(files->probes.size(), 1u);
    EXPECT_EQ(files->fullPathForFilename("a.png"), "a.png");
    EXPECT_EQ(files->probes.size(), 1u) << "a cached name needs no existence test";

    // Adding a search path keeps cached answers; emptying the cache lets the new path win.
    files->existing.insert("extra/a.png");
    files->addSearchPath("extra", true);
    EXPECT_EQ(files->fullPathForFilename("a.png"), "a.png");
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("a.png"), "extra/a.png");

    // A miss is searched once, and again after a purge.
    files->probes.clear();
    files->fullPathForFilename("none.png");
    size_t firstMiss = files->probes.size();
    EXPECT_GT(firstMiss, 0u);
    files->fullPathForFilename("none.png");
    EXPECT_EQ(files->probes.size(), firstMiss);
    files->purgeCachedEntries();
    files->fullPathForFilename("none.png");
    EXPECT_EQ(files->probes.size(), 2 * firstMiss);
}

// Entries given again keep their first place, in both lists and through every way of giving them.
TEST_F(FileUtilsTest, AnEntryGivenAgainKeepsItsPlace) {
    struct Case {
        const char* what;
        void (*give)(FileUtils*);
        Paths paths;
        Paths orders;
    } cases[] = {
        {"added twice",
         [](FileUtils* f) {
             f->addSearchPath("a");
             f->addSearchPath("b");
             f->addSearchPath("a");
             f->addSearchResolutionsOrder("hd");
             f->addSearchResolutionsOrder("hd/");
         },
         {"", "a/", "b/"},
         {"", "hd/"}},
        {"added again at the front",
         [](FileUtils* f) {
             f->addSearchPath("a");
             f->addSearchPath("b");
             f->addSearchPath("b", true);
             f->addSearchPath("a/", true);
             f->addSearchResolutionsOrder("hd");
             f->addSearchResolutionsOrder("hd", true);
             f->addSearchResolutionsOrder("", true);
         },
         {"", "a/", "b/"},
         {"", "hd/"}},
        {"added at the front once",
         [](FileUtils* f) {
             f->addSearchPath("a");
             f->addSearchPath("b", true);
             f->addSearchResolutionsOrder("hd", true);
         },
         {"b/", "", "a/"},
         {"hd/", ""}},
        {"lists with repeats",
         [](FileUtils* f) {
             f->setSearchPaths({"a", "b", "a/", "", "b"});
             f->setSearchResolutionsOrder({"hd", "sd", "hd/", "sd"});
         },
         {"a/", "b/", ""},
         {"hd/", "sd/", ""}},
        {"a list and then its entries again",
         [](FileUtils* f) {
             f->setSearchPaths({"a", "b"});
             f->addSearchPath("b", true);
             f->addSearchPath("");
             f->setSearchResolutionsOrder({"", "hd"});
             f->addSearchResolutionsOrder("");
         },
         {"a/", "b/", ""},
         {"", "hd/"}},
        {"a game adding its folder on every scene",
         [](FileUtils* f) {
             for (int scene = 0; scene < 1000; ++scene) {
                 f->addSearchPath("game");
                 f->addSearchResolutionsOrder("hd", true);
             }
         },
         {"", "game/"},
         {"hd/", ""}},
    };
    for (const Case& c : cases) {
        ProbeFileUtils* files = ProbeFileUtils::install();
        c.give(files);
        EXPECT_EQ(files->getSearchPaths(), c.paths) << c.what;
        EXPECT_EQ(files->getSearchResolutionsOrder(), c.orders) << c.what;
    }
}

// Both lists, their entries and one lookup's existence tests are bounded; each refusal is told once.
TEST_F(FileUtilsTest, ListsEntriesAndLookupsAreBounded) {
    const int64_t most = talvik2d::limits::SEARCH_LIST_ENTRIES;
    const std::string tooLong(talvik2d::limits::SEARCH_ENTRY_BYTES + 1, 'x');
    const std::string longest(talvik2d::limits::SEARCH_ENTRY_BYTES, 'y');
    struct Case {
        const char* what;
        std::function<void(FileUtils*)> give;
        size_t paths, orders;
        std::string lastPath, lastOrder;
        const char* logged; // every line, in order
    } cases[] = {
        {"paths and orders added past the bound",
         [](FileUtils* f) {
             for (int i = 0; i < 600; ++i) {
                 f->addSearchPath("p" + std::to_string(i));
                 f->addSearchResolutionsOrder("r" + std::to_string(i));
             }
         },
         size_t(most), size_t(most), "p254/", "r254/",
         "FileUtils: 257 search paths refused (from 0 to 256)\n"
         "FileUtils: 257 resolution directories refused (from 0 to 256)\n"},
        {"lists set past the bound keep the root and the empty directory last",
         [](FileUtils* f) {
             std::vector<std::string> many;
             for (int i = 0; i < 600; ++i) many.push_back("q" + std::to_string(i));
             f->setSearchPaths(many);
             f->setSearchResolutionsOrder(many);
             f->setSearchPaths(many);
         },
         size_t(most), size_t(most), "", "",
         "FileUtils: 257 search paths refused (from 0 to 256)\n"
         "FileUtils: 257 resolution directories refused (from 0 to 256)\n"},
        {"an entry too long to name a file",
         [&](FileUtils* f) {
             f->addSearchPath(tooLong);
             f->addSearchResolutionsOrder(tooLong, true);
             f->setSearchPaths({"a", tooLong});
             f->addSearchPath(longest);
         },
         3, 1, longest + "/", "", "FileUtils: 4097 bytes of a search entry refused (from 0 to 4096)\n"},
        {"a full list still takes what it holds already",
         [](FileUtils* f) {
             for (int i = 0; i < 300; ++i) f->addSearchPath("p" + std::to_string(i));
             f->addSearchPath("p3", true);
             f->addSearchPath("", true);
         },
         size_t(most), 1, "p254/", "", "FileUtils: 257 search paths refused (from 0 to 256)\n"},
    };
    for (const Case& c : cases) {
        ProbeFileUtils* files = ProbeFileUtils::install();
        testing::internal::CaptureStdout();
        c.give(files);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.logged) << c.what;
        EXPECT_EQ(files->getSearchPaths().size(), c.paths) << c.what;
        EXPECT_EQ(files->getSearchResolutionsOrder().size(), c.orders) << c.what;
        ASSERT_FALSE(files->getSearchPaths().empty() || files->getSearchResolutionsOrder().empty()) << c.what;
        EXPECT_EQ(files->getSearchPaths().back(), c.lastPath) << c.what;
        EXPECT_EQ(files->getSearchResolutionsOrder().back(), c.lastOrder) << c.what;
    }

    // Full lists: a lookup of a name that is nowhere stops at its bound of existence tests, fallbacks
    // included, and the refusal is told once; the same name again costs none.
    ProbeFileUtils* files = ProbeFileUtils::install();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 300; ++i) {
        files->addSearchPath("p" + std::to_string(i));
        files->addSearchResolutionsOrder("r" + std::to_string(i));
    }
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_EQ(files->fullPathForFilename("res/absent.png"), "");
    EXPECT_EQ(files->probes.size(), size_t(talvik2d::limits::SEARCH_CANDIDATES));
    EXPECT_EQ(files->fullPathForFilename("res/absent.png"), "");
    EXPECT_FALSE(files->isDirectoryExist("absent"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "FileUtils: 4097 candidates of one lookup refused (from 0 to 4096)\n");
    EXPECT_EQ(files->probes.size(), size_t(talvik2d::limits::SEARCH_CANDIDATES))
        << "directories are stat'ed, not probed";
    // A file within the bound is still found.
    files->existing = {"p1/res/r2/present.png"};
    EXPECT_EQ(files->fullPathForFilename("res/present.png"), "p1/res/r2/present.png");
}

// A name found missing is searched again once anything a lookup depends on changes: the files (any write,
// rename or folder the engine makes), the lists, the lookup dictionary, the purge. Until then a file put there
// behind the engine's back stays unseen.
TEST_F(FileUtilsTest, AMissIsRememberedUntilTheFilesOrTheListsChange) {
    using Change = std::function<void(FileUtilsApple*, const TempDir&, const std::string& name)>;
    struct Case {
        const char* what;
        const char* hidden; // the folder the file is put in behind the engine's back after the first miss
        Change change;
        const char* found; // the folder it is found in after the change
    } cases[] = {
        {"a text written", nullptr,
         [](FileUtilsApple* f, const TempDir& d, const std::string& n) {
             EXPECT_TRUE(f->writeStringToFile("t", d / n));
         },
         ""},
        {"bytes written", nullptr,
         [](FileUtilsApple* f, const TempDir& d, const std::string& n) {
             Data data;
             data.copy(reinterpret_cast<const unsigned char*>("ab"), 2);
             EXPECT_TRUE(f->writeDataToFile(data, d / n));
         },
         ""},
        {"a map written", nullptr,
         [](FileUtilsApple* f, const TempDir& d, const std::string& n) {
             EXPECT_TRUE(f->writeToFile(ValueMap{{"k", Value(1)}}, d / n));
         },
         ""},
        {"a list written", nullptr,
         [](FileUtilsApple* f, const TempDir& d, const std::string& n) {
             EXPECT_TRUE(f->writeValueVectorToFile(ValueVector{Value(1)}, d / n));
         },
         ""},
        {"a download renamed into place", nullptr,
         [](FileUtilsApple* f, const TempDir& d, const std::string& n) {
             writeAll(d / "staged.tmp", "downloaded");
             EXPECT_TRUE(f->renameFile(d / "staged.tmp", d / n));
         },
         ""},
        {"a file renamed in its folder", nullptr,
         [](FileUtilsApple* f, const TempDir& d, const std::string& n) {
             writeAll(d / "old.tmp", "renamed");
             EXPECT_TRUE(f->renameFile(d.path() + "/", "old.tmp", n));
         },
         ""},
        {"a folder made", "",
         [](FileUtilsApple* f, const TempDir& d, const std::string&) { EXPECT_TRUE(f->createDirectory(d / "new/")); },
         ""},
        {"a write elsewhere in the engine", "",
         [](FileUtilsApple*, const TempDir&, const std::string&) { FileUtils::noteFilesChanged(); }, ""},
        {"a search path added", "sub/",
         [](FileUtilsApple* f, const TempDir&, const std::string&) { f->addSearchPath("sub"); }, "sub/"},
        {"the search paths set", "sub/",
         [](FileUtilsApple* f, const TempDir&, const std::string&) {
             f->setSearchPaths({"sub", ""});
         },
         "sub/"},
        {"a resolution directory added", "hd/",
         [](FileUtilsApple* f, const TempDir&, const std::string&) { f->addSearchResolutionsOrder("hd", true); },
         "hd/"},
        {"the resolution directories set", "hd/",
         [](FileUtilsApple* f, const TempDir&, const std::string&) { f->setSearchResolutionsOrder({"hd"}); }, "hd/"},
        {"a lookup dictionary", "mapped/",
         [](FileUtilsApple* f, const TempDir&, const std::string& n) {
             f->setFilenameLookupDictionary(ValueMap{{n, Value("mapped/" + n)}});
         },
         "mapped/"},
        {"the cache purged", "", [](FileUtilsApple* f, const TempDir&, const std::string&) { f->purgeCachedEntries(); },
         ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        TempDir dir;
        FileUtilsApple* files = installBackEnd(dir.path());
        const std::string name = "late" + std::to_string(index++) + ".txt";
        EXPECT_EQ(files->fullPathForFilename(name), "") << c.what;
        if (c.hidden) {
            writeAll(dir / (std::string(c.hidden) + name), "there");
            EXPECT_EQ(files->fullPathForFilename(name), "") << c.what << ": the miss is remembered";
            EXPECT_FALSE(files->isFileExist(name)) << c.what;
        }
        c.change(files, dir, name);
        EXPECT_EQ(files->fullPathForFilename(name), files->getBundlePath() + c.found + name) << c.what;
    }
}

TEST_F(FileUtilsTest, AbsoluteAndEmptyNamesAreNeverSearched) {
    ProbeFileUtils* files = ProbeFileUtils::install();
    EXPECT_EQ(files->fullPathForFilename("/abs/x.png"), "/abs/x.png");
    EXPECT_EQ(files->fullPathForFilename(""), "");
    EXPECT_TRUE(files->probes.empty());
    EXPECT_TRUE(files->getDataFromFile("").isNull());
}

TEST_F(FileUtilsTest, ResolutionDirectoryLists) {
    ProbeFileUtils* files = ProbeFileUtils::install();
    struct Case {
        Paths given;
        Paths expected;
    } cases[] = {
        {{"sd"}, {"sd/", ""}},
        {{"", "sd"}, {"", "sd/"}},
        {{"a/", "b"}, {"a/", "b/", ""}},
        {{}, {""}},
    };
    for (const Case& c : cases) {
        files->setSearchResolutionsOrder(c.given);
        EXPECT_EQ(files->getSearchResolutionsOrder(), c.expected);
    }

    files->setSearchResolutionsOrder({"mid"});
    files->addSearchResolutionsOrder("front", true);
    files->addSearchResolutionsOrder("back/");
    files->addSearchResolutionsOrder("");
    EXPECT_EQ(files->getSearchResolutionsOrder(), (Paths{"front/", "mid/", "", "back/"}));

    // Setting the list empties the cache; adding to it does not.
    files->existing = {"a.png", "hd/a.png"};
    EXPECT_EQ(files->fullPathForFilename("a.png"), "a.png");
    files->addSearchResolutionsOrder("hd", true);
    EXPECT_EQ(files->fullPathForFilename("a.png"), "a.png");
    files->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(files->fullPathForFilename("a.png"), "hd/a.png");
}

TEST_F(FileUtilsTest, LookupDictionaryFromPropertyLists) {
    FileUtilsApple* files = installBackEnd(fixture("tree"));
    const std::string root = files->getBundlePath();

    // Files that lack the metadata map or carry another version change nothing.
    for (const char* ignored : {"lookup-v2.plist", "lookup-nometa.plist", "missing.plist", "c.txt"}) {
        files->loadFilenameLookupDictionaryFromFile(ignored);
        EXPECT_EQ(files->fullPathForFilename("alias.txt"), "") << ignored;
    }

    files->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(files->getStringFromFile("alias.txt"), "c");
    EXPECT_EQ(files->fullPathForFilename("alias.txt"), root + "c.txt");
    EXPECT_EQ(files->fullPathFromRelativeFile("alias.txt", "some/dir/file.json"), "some/dir/c.txt");
    EXPECT_EQ(files->fullPathFromRelativeFile("other.txt", "file.json"), "other.txt");

    // Installing another dictionary empties the cache, so the cached alias does not survive.
    files->loadFilenameLookupDictionaryFromFile("lookup-binary.plist"); // binary, version given as text "1"
    EXPECT_EQ(files->getStringFromFile("alias.txt"), "b");

    files->setFilenameLookupDictionary(ValueMap{{"n.txt", Value(7)}});
    EXPECT_EQ(files->fullPathFromRelativeFile("n.txt", "d/"), "d/7");
}

TEST_F(FileUtilsTest, WholeFileReads) {
    FileUtilsApple* files = installBackEnd(fixture("tree"));
    EXPECT_EQ(files->getStringFromFile("nul.bin"), "ab") << "text ends at the first NUL";
    Data binary = files->getDataFromFile("nul.bin");
    EXPECT_EQ(dataText(binary), std::string("ab\0cd", 5));
    Data text = files->getDataFromFileAsText("nul.bin");
    ASSERT_EQ(text.getSize(), 5);
    EXPECT_EQ(text.getBytes()[5], '\0') << "an uncounted NUL follows text reads";

    for (const char* unreadable : {"empty.txt", "missing.txt", "dir", "dir/inner"}) {
        EXPECT_TRUE(files->getDataFromFile(unreadable).isNull()) << unreadable;
        EXPECT_TRUE(files->getDataFromFileAsText(unreadable).isNull()) << unreadable;
        EXPECT_EQ(files->getStringFromFile(unreadable), "") << unreadable;
        ssize_t size = 99;
        EXPECT_EQ(files->getFileData(unreadable, "rb", &size), nullptr) << unreadable;
        EXPECT_EQ(size, 0) << unreadable;
    }

    ssize_t size = 0;
    unsigned char* raw = files->getFileData("dir/inner/leaf.txt", "rb", &size);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), size), "leaf");
    std::free(raw);
}

TEST_F(FileUtilsTest, SignedFilesAreDecryptedUnlessTheNameHasIni) {
    TempDir dir;
    enableDecryption();
    const std::string plain = "var secret = 42;";
    const std::string stored = signedBytes(plain);
    for (const char* name : {"code.js", "keyinfo.ini", "cfg.ini.bak", "a.ini/code.js"}) writeAll(dir / name, stored);
    writeAll(dir / "unsigned.js", plain);
    writeAll(dir / "sign-only.js", kSign);
    writeAll(dir / "bad-cipher.js", kSign + std::string(12, 'x'));

    FileUtilsApple* files = installBackEnd(dir.path());
    EXPECT_EQ(dataText(files->getDataFromFile("code.js")), plain);
    EXPECT_EQ(files->getStringFromFile("code.js"), plain);
    Data text = files->getDataFromFileAsText("code.js");
    ASSERT_EQ(text.getSize(), static_cast<ssize_t>(plain.size()));
    EXPECT_EQ(text.getBytes()[plain.size()], '\0');
    EXPECT_EQ(dataText(files->getDataFromFile(dir / "code.js")), plain) << "absolute names too";
    EXPECT_EQ(dataText(files->getDataFromFile("unsigned.js")), plain);

    for (const char* name : {"keyinfo.ini", "cfg.ini.bak", "a.ini/code.js"}) {
        EXPECT_EQ(dataText(files->getDataFromFile(name)), stored) << name;
        EXPECT_EQ(dataText(files->getDataFromFileAsText(name)), stored) << name;
    }

    // The older reader never decrypts.
    ssize_t size = 0;
    unsigned char* raw = files->getFileData("code.js", "rb", &size);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), size), stored);
    std::free(raw);

    // A signed file that does not decrypt reads as nothing, never as its stored bytes.
    EXPECT_TRUE(files->getDataFromFile("sign-only.js").isNull());
    EXPECT_TRUE(files->getDataFromFile("bad-cipher.js").isNull());
    EXPECT_EQ(files->getStringFromFile("bad-cipher.js"), "");
}

TEST_F(FileUtilsTest, FailedReadsLogNothing) {
    TempDir dir;
    enableDecryption();
    writeAll(dir / "bad.js", kSign + "broken");
    writeAll(dir / "empty.js", "");
    FileUtilsApple* files = installBackEnd(dir.path());

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ssize_t size = 0;
    files->getDataFromFile("missing.js");
    files->getStringFromFile("bad.js");
    files->getDataFromFileAsText("empty.js");
    files->getValueMapFromFile("missing.plist");
    std::free(files->getFileData("missing.js", "rb", &size));
    std::free(files->getFileDataFromZip(dir / "none.zip", "a.txt", &size));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(FileUtilsTest, PathHelpers) {
    ProbeFileUtils* files = ProbeFileUtils::install();
    struct Case {
        const char* path;
        const char* extension;
        const char* fileName;
        const char* directory;
    } cases[] = {
        {"dir/Image.PNG", ".png", "Image.PNG", "dir/"},
        {"noext", "", "noext", ""},
        {"dir.d/file", ".d/file", "file", "dir.d/"},
        {"a/b/c.txt", ".txt", "c.txt", "a/b/"},
        {"c.txt", ".txt", "c.txt", ""},
        {"/abs/", "", "", "/abs/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files->getFileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(files->getFileNameOfPath(c.path), c.fileName) << c.path;
        EXPECT_EQ(files->getDirectoryOfPath(c.path), c.directory) << c.path;
    }
    EXPECT_TRUE(files->isAbsolutePath("/x"));
    EXPECT_FALSE(files->isAbsolutePath("x/"));
    EXPECT_FALSE(files->isAbsolutePath(""));
    EXPECT_EQ(files->getSuitableFOpen("naïve.txt"), "naïve.txt");
}

TEST_F(FileUtilsTest, InstanceLifecycleAndPopupFlag) {
    FileUtils* first = FileUtils::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FileUtils::getInstance(), first);
    EXPECT_EQ(first->getSearchPaths(), (Paths{""}));
    EXPECT_EQ(first->getSearchResolutionsOrder(), (Paths{""}));

    first->setSearchPaths({"changed"});
    FileUtils::destroyInstance();
    FileUtils* fresh = FileUtils::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getSearchPaths(), (Paths{""})) << "a new instance starts with fresh lists";

    ProbeFileUtils* probe = ProbeFileUtils::install();
    EXPECT_EQ(FileUtils::getInstance(), probe);
    FileUtils::setDelegate(nullptr);
    EXPECT_NE(FileUtils::getInstance(), nullptr);

    EXPECT_TRUE(FileUtils::getInstance()->isPopupNotify());
    FileUtils::getInstance()->setPopupNotify(false);
    FileUtils::destroyInstance();
    EXPECT_FALSE(FileUtils::getInstance()->isPopupNotify()) << "the flag belongs to the class";
    FileUtils::getInstance()->setPopupNotify(true);
}

// The resource root given at start-up comes back with every instance made after destroyInstance.
TEST_F(FileUtilsTest, StartupSearchPathsOutliveTheInstance) {
    FileUtils::getInstance()->setSearchPaths({"before"});
    FileUtils::setStartupSearchPaths({"/game/", "/runtime/"});
    // The game's folder is the root, so it is not added again at the end.
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), (Paths{"/game/", "/runtime/"})) << "taken at once";
    FileUtils::getInstance()->setSearchPaths({"/elsewhere/"});
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), (Paths{"/elsewhere/", "/game/"}));
    FileUtils::destroyInstance();
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), (Paths{"/game/", "/runtime/"}));
    EXPECT_EQ(FileUtils::getStartupSearchPaths(), (Paths{"/game/", "/runtime/"}));
    FileUtils::setStartupSearchPaths({});
    FileUtils::destroyInstance();
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), (Paths{""}));
}

// The game's folder, given at start-up, is the root relative entries are joined to: an ordinary game that sets
// its own folders finds its files there, with the game's folder still last; absolute entries stay as given.
TEST_F(FileUtilsTest, RelativeEntriesAreFoldersOfTheGame) {
    TempDir game, runtime, elsewhere;
    const std::string root = game.path() + "/";
    writeAll(game / "res/sheet.png", "sheet");
    writeAll(game / "top.png", "top");
    writeAll(game / "extra/e.png", "extra");
    writeAll(game / "res/hd/pic.png", "hd");
    writeAll(game / "res/pic.png", "plain");
    writeAll(elsewhere / "far.png", "far");
    using Setup = std::function<void(FileUtils*)>;
    struct Case {
        const char* what;
        Setup setup;
        Paths paths; // ROOT stands for the game's folder, FAR for the other absolute folder
        std::vector<std::pair<const char*, const char*>> found; // name, path below the game's folder ("" none)
    } cases[] = {
        {"the start-up list", [](FileUtils*) {}, {"ROOT", "RUNTIME"}, {{"res/sheet.png", "res/sheet.png"}}},
        {"a relative list",
         [](FileUtils* f) { f->setSearchPaths({"res"}); },
         {"ROOT/res/", "ROOT"},
         {{"sheet.png", "res/sheet.png"}, {"res/sheet.png", "res/sheet.png"}, {"top.png", "top.png"}}},
        {"a relative list naming the root",
         [](FileUtils* f) {
             f->setSearchPaths({"res", ""});
         },
         {"ROOT/res/", "ROOT"},
         {{"sheet.png", "res/sheet.png"}, {"top.png", "top.png"}}},
        {"a folder added in front",
         [](FileUtils* f) { f->addSearchPath("extra", true); },
         {"ROOT/extra/", "ROOT", "RUNTIME"},
         {{"e.png", "extra/e.png"}, {"top.png", "top.png"}}},
        {"a folder added at the back",
         [](FileUtils* f) {
             f->setSearchPaths({"res"});
             f->addSearchPath("extra");
         },
         {"ROOT/res/", "ROOT", "ROOT/extra/"},
         {{"e.png", "extra/e.png"}, {"sheet.png", "res/sheet.png"}}},
        {"resolution directories set",
         [](FileUtils* f) {
             f->setSearchPaths({"res"});
             f->setSearchResolutionsOrder({"hd"});
         },
         {"ROOT/res/", "ROOT"},
         {{"pic.png", "res/hd/pic.png"}, {"top.png", "top.png"}}},
        {"a resolution directory added",
         [](FileUtils* f) {
             f->setSearchPaths({"res"});
             f->addSearchResolutionsOrder("hd", true);
         },
         {"ROOT/res/", "ROOT"},
         {{"pic.png", "res/hd/pic.png"}}},
        {"an absolute entry",
         [&](FileUtils* f) { f->setSearchPaths({elsewhere.path()}); },
         {"FAR", "ROOT"},
         {{"far.png", "FAR"}, {"top.png", "top.png"}}},
        {"an absolute entry added",
         [&](FileUtils* f) { f->addSearchPath(elsewhere.path() + "/", true); },
         {"FAR", "ROOT", "RUNTIME"},
         {{"far.png", "FAR"}}},
        {"the instance made again",
         [](FileUtils*) {
             FileUtils::destroyInstance();
             FileUtils::getInstance()->setSearchPaths({"res"});
         },
         {"ROOT/res/", "ROOT"},
         {{"sheet.png", "res/sheet.png"}}},
    };
    for (const Case& c : cases) {
        FileUtils::destroyInstance();
        FileUtils::setStartupSearchPaths({root, runtime.path() + "/"});
        c.setup(FileUtils::getInstance());
        FileUtils* files = FileUtils::getInstance();
        Paths expected;
        for (std::string entry : c.paths) {
            if (entry.rfind("ROOT", 0) == 0) entry = root + entry.substr(std::min<size_t>(entry.size(), 5));
            if (entry == "RUNTIME") entry = runtime.path() + "/";
            if (entry == "FAR") entry = elsewhere.path() + "/";
            expected.push_back(entry);
        }
        EXPECT_EQ(files->getSearchPaths(), expected) << c.what;
        for (const auto& [name, below] : c.found) {
            const std::string path = std::string(below) == "FAR" ? elsewhere / name : root + below;
            EXPECT_EQ(files->fullPathForFilename(name), path) << c.what << ": " << name;
            EXPECT_TRUE(files->isFileExist(name)) << c.what << ": " << name;
        }
    }
    FileUtils::setStartupSearchPaths({});
}

// Whatever the engine removes or moves away is no longer found by the names found there before: each change
// is made after the name was found (and cached), and the name is then found where it still is, or not at all.
TEST_F(FileUtilsTest, ANameFoundIsForgottenWhenWhatItFoundIsGone) {
    using Change = std::function<void(FileUtilsApple*, const std::string& writable)>;
    struct Case {
        const char* what;
        const char* name; // looked up before and after
        Change change;
        const char* after; // where it is found afterwards: "W" the writable copy, "G" the game's copy, "" none
        const char* other; // a second name and where it is found afterwards (may be null)
        const char* otherAfter;
    } cases[] = {
        {"a file removed", "save.txt",
         [](FileUtilsApple* f, const std::string& w) { EXPECT_TRUE(f->removeFile(w + "save.txt")); }, "", nullptr,
         nullptr},
        {"a file removed with a copy behind it", "both.txt",
         [](FileUtilsApple* f, const std::string& w) { EXPECT_TRUE(f->removeFile(w + "both.txt")); }, "G", nullptr,
         nullptr},
        {"a file renamed in its folder", "save.txt",
         [](FileUtilsApple* f, const std::string& w) { EXPECT_TRUE(f->renameFile(w, "save.txt", "moved.txt")); }, "",
         "moved.txt", "W"},
        {"a file renamed by its paths", "both.txt",
         [](FileUtilsApple* f, const std::string& w) { EXPECT_TRUE(f->renameFile(w + "both.txt", w + "moved.txt")); },
         "G", "moved.txt", "W"},
        {"a folder renamed", "dir/a.txt",
         [](FileUtilsApple* f, const std::string& w) { EXPECT_TRUE(f->renameFile(w + "dir", w + "dir2")); }, "",
         "dir2/a.txt", "W"},
        {"a folder removed", "dir/a.txt",
         [](FileUtilsApple* f, const std::string& w) { EXPECT_TRUE(f->removeDirectory(w + "dir/")); }, "", nullptr,
         nullptr},
        {"a file removed by its folder tree", "dir/a.txt",
         [](FileUtilsApple*, const std::string& w) { EXPECT_TRUE(talvik2d::FolderTree(w).remove("dir/a.txt")); }, "",
         nullptr, nullptr},
        {"a folder removed by its folder tree", "dir/a.txt",
         [](FileUtilsApple*, const std::string& w) { EXPECT_TRUE(talvik2d::FolderTree(w).removeAll("dir")); }, "",
         nullptr, nullptr},
        {"a file moved by its folder tree", "save.txt",
         [](FileUtilsApple*, const std::string& w) {
             EXPECT_TRUE(talvik2d::FolderTree(w).rename("save.txt", "dir/moved.txt", false, nullptr));
         },
         "", "dir/moved.txt", "W"},
        {"a file removed from another thread", "both.txt",
         [](FileUtilsApple*, const std::string& w) {
             std::thread([&] {
                 std::remove((w + "both.txt").c_str());
                 FileUtils::noteFileRemoved(w + "both.txt");
             }).join();
         },
         "G", nullptr, nullptr},
        {"a file removed by a path with a dot and a double slash", "save.txt",
         [](FileUtilsApple* f, const std::string& w) { EXPECT_TRUE(f->removeFile(w + ".//save.txt")); }, "", nullptr,
         nullptr},
        // Changes that leave the file where it was found keep the answer.
        {"the file written again", "save.txt",
         [](FileUtilsApple* f, const std::string& w) { EXPECT_TRUE(f->writeStringToFile("again", w + "save.txt")); },
         "W", nullptr, nullptr},
        {"a folder made beside it", "save.txt",
         [](FileUtilsApple* f, const std::string& w) { EXPECT_TRUE(f->createDirectory(w + "made/")); }, "W", nullptr,
         nullptr},
        {"another file removed", "save.txt",
         [](FileUtilsApple* f, const std::string& w) { EXPECT_TRUE(f->removeFile(w + "both.txt")); }, "W", nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        TempDir game, writable;
        const std::string w = writable.path() + "/";
        writeAll(w + "save.txt", "save");
        writeAll(w + "both.txt", "writable");
        writeAll(w + "dir/a.txt", "a");
        writeAll(game / "both.txt", "game");
        FileUtilsApple* files = installBackEnd(game.path());
        files->addSearchPath(w, true);
        ASSERT_EQ(files->fullPathForFilename(c.name), w + c.name) << c.what;
        ASSERT_TRUE(files->isDirectoryExist("dir")) << c.what;
        if (c.other) {
            EXPECT_EQ(files->fullPathForFilename(c.other), "") << c.what;
        }
        c.change(files, w);
        const std::string after = std::string(c.after) == "W"   ? w + c.name
                                  : std::string(c.after) == "G" ? game / c.name
                                                                : std::string();
        EXPECT_EQ(files->fullPathForFilename(c.name), after) << c.what;
        EXPECT_EQ(files->isFileExist(c.name), !after.empty()) << c.what;
        EXPECT_EQ(files->getStringFromFile(c.name), after.empty() ? "" : readAll(after)) << c.what;
        if (c.other) {
            EXPECT_EQ(files->fullPathForFilename(c.other), w + c.other) << c.what;
        }
        EXPECT_EQ(files->isDirectoryExist("dir"),
                  talvik2d::FolderTree(w).kindOf("dir") == talvik2d::FolderTree::Kind::FOLDER)
            << c.what;
    }
}

TEST_F(FileUtilsTest, WritesRenamesAndRemovals) {
    TempDir dir;
    FileUtilsApple* files = installBackEnd(dir.path());
    EXPECT_TRUE(files->writeStringToFile("hello", dir / "w.txt"));
    EXPECT_EQ(readAll(dir / "w.txt"), "hello");
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>("\0\1\2"), 3);
    EXPECT_TRUE(files->writeDataToFile(data, dir / "w.bin"));
    EXPECT_EQ(readAll(dir / "w.bin"), std::string("\0\1\2", 3));
    EXPECT_FALSE(files->writeStringToFile("x", dir / "no/such/dir/w.txt"));
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(files->writeStringToFile("lost", "/dev/full")) << "a full disk is a failed write";
    }

    EXPECT_TRUE(files->renameFile(dir.path() + "/", "w.txt", "r.txt"));
    EXPECT_EQ(readAll(dir / "r.txt"), "hello");
    EXPECT_TRUE(files->renameFile(dir / "r.txt", dir / "s.txt"));
    EXPECT_FALSE(files->renameFile(dir / "r.txt", dir / "t.txt"));
    EXPECT_TRUE(files->removeFile(dir / "s.txt"));
    EXPECT_FALSE(files->removeFile(dir / "s.txt"));

    EXPECT_EQ(files->getFileSize("w.bin"), 3) << "relative names are resolved";
    EXPECT_EQ(files->getFileSize(dir / "w.bin"), 3);
    EXPECT_EQ(files->getFileSize("missing.bin"), 0);
    EXPECT_EQ(files->getFileSize(dir / "missing.bin"), -1);
}

TEST_F(FileUtilsTest, Directories) {
    TempDir dir;
    FileUtilsApple* files = installBackEnd(dir.path());
    EXPECT_TRUE(files->createDirectory(dir / "x/y/z/"));
    EXPECT_TRUE(files->isDirectoryExist(dir / "x/y/z"));
    EXPECT_TRUE(files->createDirectory(dir / "x/y/z/")) << "an existing directory";

    writeAll(dir / "plain", "file");
    EXPECT_FALSE(files->createDirectory(dir / "plain/sub/")) << "a level that is a file";
    EXPECT_FALSE(files->createDirectory(dir / "plain")) << "a file is not a directory";
    EXPECT_FALSE(files->isDirectoryExist(dir / "plain"));

    // A path without any separator is still made, as one level (relative to the working directory).
    const std::string single = "talvik-single-level-" + std::to_string(getpid());
    EXPECT_TRUE(files->createDirectory(single));
    struct stat info;
    EXPECT_TRUE(stat(single.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    rmdir(single.c_str());

    // Relative directories are searched over the search paths and cached.
    files->setSearchPaths({dir / ""});
    EXPECT_TRUE(files->isDirectoryExist("x"));
    EXPECT_FALSE(files->isDirectoryExist("nothing"));

    // Removal needs the trailing "/" and takes the whole tree, links removed but not followed.
    TempDir outside;
    writeAll(outside / "keep.txt", "kept");
    writeAll(dir / "x/file.txt", "inner");
    ASSERT_EQ(symlink(outside.path().c_str(), (dir / "x/link").c_str()), 0);
    EXPECT_FALSE(files->removeDirectory(dir / "x"));
    EXPECT_TRUE(files->isDirectoryExist(dir / "x"));
    EXPECT_TRUE(files->removeDirectory(dir / "x/"));
    EXPECT_FALSE(files->isDirectoryExist(dir / "x"));
    EXPECT_EQ(readAll(outside / "keep.txt"), "kept");
    EXPECT_FALSE(files->removeDirectory(""));
    EXPECT_FALSE(files->removeDirectory(dir / "missing/"));
}

TEST_F(FileUtilsTest, RemovalStopsAtTheFirstEntryThatCannotGo) {
    FileUtilsApple* files = installBackEnd(fixture("tree"));
    // Entries of the process file system can never be removed, even by root.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(files->removeDirectory("/proc/self/fdinfo/"));
    std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(logged.rfind("Fail to remove: /proc/self/fdinfo/", 0), 0u) << logged;
    EXPECT_EQ(logged.find('\n'), logged.size() - 1) << "one line only";
}

} // namespace
