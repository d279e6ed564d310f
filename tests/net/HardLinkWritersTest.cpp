// Every writer of a file under a game's storage or writable path, with a hard link to a file outside planted at
// each name it writes: the outside file keeps its bytes, and what the writer leaves is what it leaves in a clean
// folder, as a file of its own.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "device/linux/AtomicFile.h"
#include "device/linux/FolderTree.h"
#include "device/linux/UserDefaults.h"
#include "extensions/assets-manager/Manifest.h"
#include "extensions/assets-manager/ZipUnpacker.h"
#include "net/CookieStore.h"
#include "net/Downloader.h"
#include "net/NetTestSupport.h"
#include "runtime/Json.h"
#include "runtime/LocalStorage.h"

using namespace talvik2d;
using namespace talvik2d::network;

namespace {

std::string readBytes(const std::string& path) { return nettest::readFileText(path); }

void writeBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file of the user's: bytes of its own, size bytes long. It starts with a zero byte, as many binary files do
// (a database's journal that does is not taken for one to play back, and stays to be written).
std::string usersBytes(const std::string& name, size_t size) {
    std::string bytes = std::string(1, '\0') + "the user's " + name + "\n";
    while (bytes.size() < size) bytes += static_cast<char>('a' + bytes.size() % 26);
    bytes.resize(size);
    return bytes;
}

struct Planted {
    std::string name; // below the game's folder
    size_t size;      // of the user's file linked there
};

// plant: puts the links in place; a writer calls it before it writes, or at the moment that shows the fault.
using Write = std::function<void(const std::string& folder, const std::function<void()>& plant)>;

struct Row {
    const char* writer;
    std::vector<Planted> planted;
    std::vector<std::string> landed; // what the write leaves, below the folder
    Write write;
};

class HardLinkWritersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer = new nettest::PeerProcess("http_peer.py"); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }

    // Runs the downloads (url, path below folder) with the hints; each must end as a file.
    static void download(const DownloaderHints& hints, const std::vector<std::pair<std::string, std::string>>& tasks,
                         const std::string& folder, const std::function<void()>& whileRunning = nullptr,
                         Downloader::Backend backend = Downloader::Backend::CURL) {
        Downloader downloader(hints, backend);
        std::vector<std::string> failures;
        size_t done = 0;
        downloader.onFileTaskSucceeded = [&](const DownloadTask&) { ++done; };
        downloader.onError = [&](const DownloadTask& task, int, int, const std::string& message) {
            failures.push_back(task.storagePath + ": " + message);
            ++done;
        };
        for (const auto& task : tasks) downloader.createFileTask(peer->url(task.first), folder + task.second);
        if (whileRunning) whileRunning();
        ASSERT_TRUE(nettest::pumpUntil([&] { return done >= tasks.size(); }, 30000));
        for (const std::string& failure : failures) ADD_FAILURE() << failure;
    }

    static DownloaderHints confinedTo(const std::string& folder) {
        DownloaderHints hints;
        hints.confineToFolder = folder;
        return hints;
    }

    static nettest::PeerProcess* peer;
};

nettest::PeerProcess* HardLinkWritersTest::peer = nullptr;

Image* smallImage() {
    auto* image = new Image();
    std::vector<unsigned char> pixels(8 * 8 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37);
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, false);
    return image;
}

bool makeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip64(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

TEST_F(HardLinkWritersTest, AHardLinkAtAnyNameTheEngineWritesIsReplacedNeverWrittenThrough) {
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    const std::string root = nettest::freshTempDir("hard-link-writers");
    const std::string archive = root + "/entries.zip";
    ASSERT_TRUE(makeZip(archive, {{"x1.txt", std::string(1200, 'e')}, {"sub/", ""}, {"sub/x2.txt", "entry two"}}));
    int gates = 0;

    const std::vector<Row> rows = {
        {"writeStringToFile",
         {{"save.txt", 49}},
         {"save.txt"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             EXPECT_TRUE(files->writeStringToFile("saved text", folder + "save.txt"));
         }},
        {"writeDataToFile",
         {{"data.bin", 5000}},
         {"data.bin"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             Data data;
             data.copy(reinterpret_cast<const unsigned char*>("\x01\x02\x03"), 3);
             EXPECT_TRUE(files->writeDataToFile(data, folder + "data.bin"));
         }},
        {"writeValueMapToFile and writeToFile",
         {{"map.plist", 49}, {"dict.plist", 5000}},
         {"map.plist", "dict.plist"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             ValueMap map;
             map["level"] = Value(3);
             map["name"] = Value("hero");
             EXPECT_TRUE(files->writeValueMapToFile(map, folder + "map.plist"));
             EXPECT_TRUE(files->writeToFile(map, folder + "dict.plist"));
         }},
        {"writeValueVectorToFile",
         {{"list.plist", 49}},
         {"list.plist"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             EXPECT_TRUE(files->writeValueVectorToFile(ValueVector{Value(1), Value("two")}, folder + "list.plist"));
         }},
        {"Image::saveToFile (PNG and JPEG; render textures and screenshots save through it)",
         {{"shot.png", 49}, {"shot.png.saving", 49}, {"shot.jpg", 5000}, {"shot.jpg.saving", 49}},
         {"shot.png", "shot.jpg"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             Image* image = smallImage();
             EXPECT_TRUE(image->saveToFile(folder + "shot.png", false));
             EXPECT_TRUE(image->saveToFile(folder + "shot.jpg"));
             image->release();
         }},
        {"the cookie file",
         {{"cookies.txt", 49}},
         {"cookies.txt"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             CookieStore store;
             CookieRecord record;
             record.domain = "example.com";
             record.path = "/";
             record.name = "session";
             record.value = "42";
             store.updateOrAddCookie(record);
             store.setFileName(folder + "cookies.txt");
             EXPECT_TRUE(store.writeFile());
         }},
        {"the assets manager's manifests",
         {{"project.manifest", 49},
          {"project.manifest.saving", 49},
          {"project.manifest.temp", 5000},
          {"project.manifest.install", 49}},
         {"project.manifest", "project.manifest.temp", "project.manifest.install"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             JsonValue document;
             ASSERT_TRUE(parseJson("{\"version\": \"1.0\", \"assets\": {}}", &document));
             EXPECT_TRUE(extension::Manifest::saveDocument(document, folder + "project.manifest"));
             EXPECT_TRUE(extension::Manifest::saveDocument(document, folder + "project.manifest.temp"));
             EXPECT_TRUE(extension::Manifest::saveDocument(document, folder + "project.manifest.install"));
         }},
        {"the user defaults",
         {{"UserDefaults.txt", 5000}},
         {"UserDefaults.txt"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             UserDefaults::standard()->setFilePath(folder + "UserDefaults.txt");
             UserDefaults::standard()->setString("key", "value");
             UserDefaults::standard()->setFilePath(root + "/defaults-afterwards.txt");
         }},
        {"local storage's store and the journal it makes at each write",
         {{"data.sqlite-journal", 5000}},
         {},
         [&](const std::string& folder, const std::function<void()>& plant) {
             guardDatabaseFiles();
             ASSERT_TRUE(localStorageInit(folder + "data.sqlite"));
             EXPECT_TRUE(localStorageSetItem("first", "1"));
             plant();
             EXPECT_TRUE(localStorageSetItem("second", std::string(3000, '2')));
             std::string value;
             EXPECT_TRUE(localStorageGetItem("second", &value));
             EXPECT_EQ(value, std::string(3000, '2'));
             localStorageFree();
         }},
        {"an archive's entries",
         {{"unz/x1.txt", 49}, {"unz/sub/x2.txt", 5000}},
         {"unz/x1.txt", "unz/sub/x2.txt"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             std::filesystem::create_directories(folder + "unz");
             plant();
             std::string error;
             EXPECT_TRUE(
                 extension::unzipArchive(archive, FolderTree(folder), "unz/", "unz/", extension::UnzipLimits(), &error))
                 << error;
         }},
        {"a download's partial file on resume, the user's file shorter",
         {{"dl/x1.txt.tmp", 93}},
         {"dl/x1.txt"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             download(DownloaderHints(), {{"/file/1200", "dl/x1.txt"}}, folder);
         }},
        {"a download's partial file on resume, the user's file longer",
         {{"dl/x1.txt.tmp", 5000}},
         {"dl/x1.txt"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             download(DownloaderHints(), {{"/file/1200", "dl/x1.txt"}}, folder);
         }},
        {"the session downloader's resume data and its file",
         {{"dl/s.txt.tmp", 93}, {"dl/s.txt", 5000}},
         {"dl/s.txt"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             download(DownloaderHints(), {{"/file/1200", "dl/s.txt"}}, folder, nullptr,
                      Downloader::Backend::URL_SESSION);
         }},
        {"an update's partial file on resume (confined), the user's file shorter",
         {{".update-staging/lvl/x1.txt.tmp", 93}},
         {".update-staging/lvl/x1.txt"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             download(confinedTo(folder), {{"/file/1200", ".update-staging/lvl/x1.txt"}}, folder);
         }},
        {"an update's partial file on resume (confined), the user's file longer",
         {{".update-staging/lvl/x1.txt.tmp", 5000}},
         {".update-staging/lvl/x1.txt"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             plant();
             download(confinedTo(folder), {{"/file/1200", ".update-staging/lvl/x1.txt"}}, folder);
         }},
        {"an update's partial files planted while it runs, before their transfers start",
         {{".update-staging/lvl/x2.txt.tmp", 49},
          {".update-staging/lvl/x3.txt.tmp", 49},
          {".update-staging/lvl/x4.txt.tmp", 49}},
         {".update-staging/lvl/x2.txt", ".update-staging/lvl/x3.txt", ".update-staging/lvl/x4.txt"},
         [&](const std::string& folder, const std::function<void()>& plant) {
             DownloaderHints hints = confinedTo(folder);
             hints.countOfMaxProcessingTasks = 1;
             const std::string gate = "links-" + std::to_string(++gates);
             download(hints,
                      {{"/gate/" + gate, ".update-staging/lvl/x1.txt"},
                       {"/file/1200", ".update-staging/lvl/x2.txt"},
                       {"/file/1200", ".update-staging/lvl/x3.txt"},
                       {"/file/1200", ".update-staging/lvl/x4.txt"}},
                      folder, [&] {
                          // The first transfer holds the only place until the gate opens: the others wait unopened.
                          std::string line;
                          do line = peer->readLine(20000);
                          while (!line.empty() && line != "waiting " + gate);
                          EXPECT_EQ(line, "waiting " + gate);
                          plant();
                          nettest::rawGet(peer->port(), "/open/" + gate);
                      });
         }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.writer);
        static int count = 0;
        const std::string clean = root + "/clean-" + std::to_string(++count) + "/";
        const std::string game = root + "/game-" + std::to_string(count) + "/";
        const std::string outside = root + "/outside-" + std::to_string(count) + "/";
        std::filesystem::create_directories(clean);
        std::filesystem::create_directories(game);
        std::filesystem::create_directories(outside);
        row.write(clean, [] {});

        std::vector<std::string> theirs;
        std::vector<ino_t> inodes;
        bool planted = false;
        row.write(game, [&] {
            for (const Planted& link : row.planted) {
                const std::string mine = outside + std::to_string(theirs.size());
                writeBytes(mine, usersBytes(link.name, link.size));
                theirs.push_back(mine);
                struct stat status;
                ASSERT_EQ(::stat(mine.c_str(), &status), 0);
                inodes.push_back(status.st_ino);
                std::filesystem::create_directories(std::filesystem::path(game + link.name).parent_path());
                ASSERT_EQ(::link(mine.c_str(), (game + link.name).c_str()), 0) << link.name;
            }
            planted = true;
        });
        ASSERT_TRUE(planted);
        for (size_t i = 0; i < row.planted.size(); ++i) {
            EXPECT_TRUE(readBytes(theirs[i]) == usersBytes(row.planted[i].name, row.planted[i].size))
                << "the user's file linked at " << row.planted[i].name << " was written";
        }
        for (const std::string& name : row.landed) {
            const std::string expected = readBytes(clean + name);
            EXPECT_FALSE(expected.empty()) << name << " was not written in a clean folder";
            EXPECT_TRUE(readBytes(game + name) == expected) << name << " is not what the writer writes";
            struct stat status;
            ASSERT_EQ(::stat((game + name).c_str(), &status), 0) << name;
            EXPECT_EQ(status.st_nlink, 1u) << name << " is not a file of its own";
            for (ino_t inode : inodes) EXPECT_NE(status.st_ino, inode) << name << " is the user's file";
        }
    }
}

} // namespace

namespace {

// A store whose file has a second name (a backup made with hard links): the game goes on with its saves in a file
// of its own, and the file under the other name stays as it was.
TEST(HardLinkStoreTest, AStoreWithAnotherNameKeepsItsSavesAndLeavesTheOtherAsItWas) {
    guardDatabaseFiles();
    const std::string root = nettest::freshTempDir("hard-linked-store");
    const std::string store = root + "/data.sqlite";
    const std::string backup = root + "/backup.sqlite";
    ASSERT_TRUE(localStorageInit(store));
    ASSERT_TRUE(localStorageSetItem("saved", "before"));
    localStorageFree();
    ASSERT_EQ(::link(store.c_str(), backup.c_str()), 0);
    const std::string backedUp = readBytes(backup);

    ASSERT_TRUE(localStorageInit(store));
    std::string value;
    EXPECT_TRUE(localStorageGetItem("saved", &value));
    EXPECT_EQ(value, "before");
    EXPECT_TRUE(localStorageSetItem("later", std::string(5000, 'l')));
    localStorageFree();

    EXPECT_TRUE(readBytes(backup) == backedUp) << "the file under the other name was written";
    struct stat status;
    ASSERT_EQ(::stat(store.c_str(), &status), 0);
    EXPECT_EQ(status.st_nlink, 1u);
    ASSERT_TRUE(localStorageInit(store));
    EXPECT_TRUE(localStorageGetItem("later", &value));
    EXPECT_EQ(value, std::string(5000, 'l'));
    localStorageFree();
}

} // namespace

namespace {

// A store file of the user's outside the game's folders, holding a row of its own.
std::string outsideStore(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT); INSERT INTO data VALUES "
                               "('outside', 'the user''s');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return readBytes(path);
}

// A symbolic link to a store file elsewhere, at the store's own name, its journal's or its write-ahead log's: the
// link goes as a name (said once), the game's store goes on in a file of its own with the saves it had, and the
// file elsewhere keeps its bytes.
TEST(SymbolicLinkStoreTest, ALinkAtAnyOfTheStoresNamesIsRemovedAndTheFileItReachesKeepsItsBytes) {
    guardDatabaseFiles();
    struct Case {
        const char* suffix;
        const char* journalMode; // of the game's store before the link is planted; null: no store yet
    };
    const std::vector<Case> cases = {{"", nullptr}, {"-journal", "DELETE"}, {"-wal", "WAL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("a link at data.sqlite") + c.suffix);
        const std::string root = nettest::freshTempDir("linked-store");
        const std::string store = root + "/game/data.sqlite";
        const std::string outside = root + "/outside.sqlite";
        std::filesystem::create_directories(root + "/game");
        const std::string outsideBytes = outsideStore(outside);
        if (c.journalMode) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
            const std::string sql = std::string("PRAGMA journal_mode=") + c.journalMode +
                                    "; CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);"
                                    "INSERT INTO data VALUES ('mine', 'the game''s');";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const std::string linked = store + c.suffix;
        ASSERT_EQ(::symlink(outside.c_str(), linked.c_str()), 0);

        testing::internal::CaptureStdout();
        const bool opened = localStorageInit(store);
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened) << said;
        EXPECT_NE(said.find(linked + " was a symbolic link"), std::string::npos) << said;
        std::string value;
        EXPECT_FALSE(localStorageGetItem("outside", &value)) << "the file elsewhere was read";
        if (c.journalMode) {
            EXPECT_TRUE(localStorageGetItem("mine", &value));
            EXPECT_EQ(value, "the game's");
        }
        std::string why;
        EXPECT_TRUE(localStorageSetItem("later", std::string(5000, 'l'), &why)) << why;
        localStorageFree();

        EXPECT_TRUE(readBytes(outside) == outsideBytes) << "the file elsewhere was written";
        for (const char* suffix : {"", "-journal", "-wal"}) {
            struct stat status;
            if (::lstat((store + suffix).c_str(), &status) == 0) {
                EXPECT_TRUE(S_ISREG(status.st_mode)) << store + suffix << " is no file of its own";
            }
        }
        ASSERT_TRUE(localStorageInit(store));
        EXPECT_TRUE(localStorageGetItem("later", &value));
        EXPECT_EQ(value, std::string(5000, 'l'));
        localStorageFree();
        std::filesystem::remove_all(root);
    }
}

} // namespace
