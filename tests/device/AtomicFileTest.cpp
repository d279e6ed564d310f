// The one writer of files under a game's storage: what a name planted at its fresh name, another user's file at
// a name it goes on writing, a write cut short and the mode of the file it replaces do to it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "device/linux/AtomicFile.h"
#include "FileTestSupport.h"

using namespace talvik2d;

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/talvik-atomic-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        game = root + "/game";
        fs::create_directories(game);
    }
    void TearDown() override {
        setFreshNoiseSource(nullptr);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The names in the game's folder.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(game)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    std::string root;
    std::string game;
};

struct stat statOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// What the noise source plants at the first fresh name it gives, and where.
std::string g_plantAt;
std::function<void(const std::string&)> g_plant;
unsigned g_noiseCalls = 0;

// Noise of one letter a call ("000000", then "111111", ...), the first name planted just before it is opened.
void plantingNoise(unsigned char* noise, size_t size) {
    for (size_t i = 0; i < size; ++i) noise[i] = static_cast<unsigned char>(g_noiseCalls);
    if (g_noiseCalls++ == 0 && g_plant) g_plant(g_plantAt + std::string(size, '0'));
}

// A name at the fresh name a write is about to take (a hard link to a file outside, a symbolic link to one, a
// file): never opened, another fresh name taken, and the file outside keeps its bytes.
TEST_F(AtomicFileTest, ANamePlantedAtTheFreshNameIsNeverOpened) {
    const std::string outside = root + "/outside.txt";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
    };
    const std::vector<Case> cases = {
        {"a hard link to a file outside", [&](const std::string& at) { ASSERT_EQ(::link(outside.c_str(), at.c_str()), 0); }},
        {"a symbolic link to a file outside",
         [&](const std::string& at) { ASSERT_EQ(::symlink(outside.c_str(), at.c_str()), 0); }},
        {"a file", [&](const std::string& at) { filetest::writeAll(at, "planted"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filetest::writeAll(outside, "the user's own bytes");
        g_noiseCalls = 0;
        g_plantAt = game + "/.save.txt.new-";
        g_plant = c.plant;
        setFreshNoiseSource(&plantingNoise);
        EXPECT_TRUE(AtomicFile::write(game + "/save.txt", "the game's save", 0644));
        setFreshNoiseSource(nullptr);
        EXPECT_EQ(g_noiseCalls, 2u) << "the planted name was taken";
        EXPECT_EQ(filetest::readAll(outside), "the user's own bytes");
        EXPECT_EQ(filetest::readAll(game + "/save.txt"), "the game's save");
        const struct stat saved = statOf(game + "/save.txt");
        EXPECT_TRUE(S_ISREG(saved.st_mode));
        EXPECT_EQ(saved.st_nlink, 1u);
        fs::remove_all(game);
        fs::create_directories(game);
    }
}

// A file of another user at a name the engine goes on writing (a download's partial file) is replaced by one of
// the engine's own, never written; nor is its content taken for the engine's.
// Another process makes the file while this one makes it too (two copies of a game opening their store at once):
// the other's file keeps the name, and this one goes on in it rather than replace the file the other has open.
TEST_F(AtomicFileTest, AFileAnotherWriterMadeMeanwhileKeepsTheName) {
    const std::string target = game + "/data.sqlite";
    g_noiseCalls = 0;
    g_plant = [&](const std::string&) {
        std::FILE* other = std::fopen(target.c_str(), "w");
        ASSERT_NE(other, nullptr);
        std::fputs("the other's", other);
        std::fclose(other);
    };
    setFreshNoiseSource(plantingNoise);
    std::string name;
    const int dir = openFolderOf(target, &name);
    ASSERT_GE(dir, 0);
    bool reused = false;
    const int fd = openOwnFileIn(dir, name, O_RDWR, 0644, false, &reused, nullptr, true);
    ::close(dir);
    g_plant = nullptr;
    ASSERT_GE(fd, 0);
    struct stat opened {};
    ASSERT_EQ(::fstat(fd, &opened), 0);
    ::close(fd);
    EXPECT_EQ(opened.st_ino, statOf(target).st_ino) << "the file at the name is not the one opened";
    EXPECT_TRUE(reused);
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the other's");
    EXPECT_EQ(names(), std::vector<std::string>{"data.sqlite"});
}

TEST_F(AtomicFileTest, AnotherUsersFileAtANameTheEngineGoesOnWritingIsReplacedNotWritten) {
    const std::string part = game + "/asset.part";
    filetest::writeAll(part, "another user's bytes");
    if (::chown(part.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "no other user's file can be made here";
    struct Case {
        const char* road;
        std::function<int()> open; // a descriptor written, then closed
    };
    const std::vector<Case> cases = {
        {"openOwnFileIn",
         [&] {
             const int dir = ::open(game.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             bool reused = true;
             std::string why;
             const int fd = openOwnFileIn(dir, "asset.part", O_WRONLY | O_APPEND, 0644, false, &reused, &why);
             ::close(dir);
             EXPECT_FALSE(reused) << "another user's file was taken";
             return fd;
         }},
        {"openPartialAt",
         [&] {
             bool resumed = true;
             std::string why;
             FILE* stream = openPartialAt(part, false, &resumed, &why);
             EXPECT_FALSE(resumed) << "another user's file was resumed";
             if (!stream) return -1;
             const int fd = ::dup(::fileno(stream));
             std::fclose(stream);
             return fd;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        filetest::writeAll(part, "another user's bytes");
        ASSERT_EQ(::chown(part.c_str(), 65534, 65534), 0);
        const int theirs = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(theirs, 0);
        std::string read;
        EXPECT_FALSE(readOwnFile(part, &read)) << "another user's file was read as the engine's";
        const int fd = c.open();
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "mine", 4), 4);
        ::close(fd);
        struct stat held {};
        ASSERT_EQ(::fstat(theirs, &held), 0);
        char bytes[64] = {};
        EXPECT_EQ(std::string(bytes, static_cast<size_t>(::pread(theirs, bytes, sizeof bytes, 0))),
                  "another user's bytes");
        ::close(theirs);
        const struct stat now = statOf(part);
        EXPECT_NE(now.st_ino, held.st_ino) << "the name still holds the other user's file";
        EXPECT_EQ(now.st_uid, ::geteuid());
        EXPECT_EQ(filetest::readAll(part), "mine");
    }
}

// What a process gives back through a pipe: each start of the game is a process of its own.
std::string inAChild(const std::function<std::string()>& body);

// A write killed before its rename leaves its fresh file: below the game's own folder (a folder inside it too) it
// goes at the next start, as the record shows the engine made it. Nothing else goes: a fresh file another run is
// still writing, a stranger's file of the fresh form there, the game's own file of that form, its dot-files, and a
// killed write's fresh file outside the game's folders (no record there says whose it is).
TEST_F(AtomicFileTest, OnlyFreshFilesTheRecordShowsTheEngineMadeAreSweptAndOnlyInTheGamesFolder) {
    const std::string outside = root + "/outside";
    fs::create_directories(game + "/sub");
    fs::create_directories(outside);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    // A live writer, in another copy of the game.
    const pid_t live = ::fork();
    if (live == 0) {
        removeFreshLeftoversIn(game);
        FreshFile file;
        char byte = 0;
        const bool made = file.create(game + "/h.txt", 0644) && file.write("h", 1) && ::write(ready[1], "r", 1) == 1 &&
                          ::read(go[0], &byte, 1) == 1 && file.commit(false);
        ::_exit(made ? 0 : 1);
    }
    // Whatever the test ends with, the live writer ends too.
    struct Release {
        int go;
        pid_t live;
        bool done = false;
        ~Release() {
            if (done) return;
            if (::write(go, "g", 1) != 1) ::kill(live, SIGKILL);
            ::waitpid(live, nullptr, 0);
        }
    } release{go[1], live};
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // A run killed while it wrote two files below the game's folder and one outside it (its start swept, and left
    // the live writer's fresh file alone).
    const pid_t killed = ::fork();
    if (killed == 0) {
        removeFreshLeftoversIn(game);
        FreshFile files[3];
        const std::string paths[3] = {game + "/f1.txt", game + "/sub/f2.txt", outside + "/shot.png"};
        bool made = true;
        for (int i = 0; i < 3; ++i)
            made = made && files[i].create(paths[i], 0644) && files[i].write(std::string(4096, 'x').data(), 4096);
        if (made) ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto freshIn = [](const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (isFreshFileName(entry.path().filename().string())) found.push_back(entry.path().filename().string());
        return found;
    };
    ASSERT_EQ(freshIn(game + "/sub").size(), 1u);
    ASSERT_EQ(freshIn(outside).size(), 1u);
    const std::string killedOutside = freshIn(outside)[0];
    // The strangers.
    filetest::writeAll(game + "/.photo.jpg.new-ffffff", "a stranger's");
    filetest::writeAll(outside + "/.photo.jpg.new-ffffff", "a stranger's");
    filetest::writeAll(game + "/.progress", "level 3");
    const std::string said = inAChild([&] {
        removeFreshLeftoversIn(game);
        return FileUtils::getInstance()->writeStringToFile("mine", game + "/.notes.new-aaaaaa") ? "" : "not written";
    });
    EXPECT_EQ(said, "");

    // The next start.
    EXPECT_EQ(inAChild([&] {
                  removeFreshLeftoversIn(game);
                  return std::string();
              }),
              "");
    release.done = true;
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ASSERT_EQ(::waitpid(live, &status, 0), live);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the live writer's fresh file was removed";
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
    EXPECT_EQ(filetest::readAll(game + "/h.txt"), "h");
    EXPECT_EQ(freshIn(game), (std::vector<std::string>{".notes.new-aaaaaa", ".photo.jpg.new-ffffff"}));
    EXPECT_TRUE(freshIn(game + "/sub").empty());
    EXPECT_EQ(filetest::readAll(game + "/.notes.new-aaaaaa"), "mine");
    EXPECT_EQ(filetest::readAll(game + "/.photo.jpg.new-ffffff"), "a stranger's");
    EXPECT_EQ(filetest::readAll(game + "/.progress"), "level 3");
    std::vector<std::string> left = freshIn(outside), want = {killedOutside, ".photo.jpg.new-ffffff"};
    std::sort(left.begin(), left.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
}

// What a process gives back through a pipe: each start of the game is a process of its own.
std::string inAChild(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const std::string said = body();
        const bool sent = ::write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(out[1]);
    std::string said;
    char chunk[256];
    for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<size_t>(got));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return said;
}

// A save a kill cut short in the game's writable folder is gone at the next start, before any write there.
TEST_F(AtomicFileTest, TheWritableFolderLosesAKilledWritesFreshFileAtTheNextStart) {
    auto writable = [&] {
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
        FileUtils::getInstance()->setWritablePath("");
        return FileUtils::getInstance()->getWritablePath();
    };
    const std::string folder = inAChild([&] {
        const std::string path = writable();
        FreshFile file;
        if (file.create(path + "save.txt", 0644) && file.write("half a sa", 9)) ::raise(SIGKILL);
        return path;
    });
    EXPECT_EQ(folder, "");
    const std::string next = inAChild([&] {
        const std::string path = writable();
        std::string names;
        for (const auto& entry : fs::directory_iterator(path)) names += entry.path().filename().string() + " ";
        return path + ": " + names;
    });
    ASSERT_NE(next.find(root), std::string::npos) << next;
    EXPECT_EQ(next.substr(next.find(": ")), ": ") << "left at the start: " << next;
}

// A replacement keeps the mode of the file it replaces (a private file stays private, and one asked private
// gains no one's bits); a new file gets the mode asked for less the process's mask.
TEST_F(AtomicFileTest, AReplacementKeepsTheModeOfTheFileItReplaces) {
    struct Case {
        const char* name;
        int existing; // -1: no file there
        mode_t asked;
        mode_t mask;
        mode_t expected;
    };
    const std::vector<Case> cases = {
        {"a private save rewritten", 0600, 0644, 022, 0600},
        {"a save others may read", 0644, 0644, 077, 0644},
        {"a save its group may write", 0664, 0644, 022, 0664},
        {"a private file over a public one", 0644, 0600, 022, 0600},
        {"a new file, the usual mask", -1, 0644, 022, 0644},
        {"a new file, a narrow mask", -1, 0644, 027, 0640},
        {"a new private file", -1, 0600, 0, 0600},
    };
    const std::string path = game + "/save.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(path, ignored);
        if (c.existing >= 0) {
            filetest::writeAll(path, "before");
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        const mode_t before = ::umask(c.mask);
        const bool written = AtomicFile::write(path, "after", c.asked);
        ::umask(before);
        ASSERT_TRUE(written);
        EXPECT_EQ(statOf(path).st_mode & 07777, c.expected);
        EXPECT_EQ(filetest::readAll(path), "after");
    }
    // The engine's writers that ask for a mode of their own keep the file's too.
    filetest::writeAll(path, "before");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile("again", path));
    EXPECT_EQ(statOf(path).st_mode & 07777, 0600u);
}

} // namespace
