// The one rule for what the engine removes, renames over or sweeps, at every place that does so: a stranger there
// (a file another copy of the game or another program has open, a link, a mount point, the game's own file where the
// engine chooses by itself) is left alone.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "device/FileUtils.h"
#include "device/linux/AtomicFile.h"
#include "device/linux/FolderTree.h"
#include "device/linux/OwnFiles.h"
#include "kit/ScratchMount.h"

using namespace talvik2d;

namespace {

namespace fs = std::filesystem;

// Another process that has the file open until it is let go, then tells what it reads through its descriptor: a
// copy of the game (a fork), or another program (a shell).
class Holder {
public:
    Holder(const std::string& path, bool otherProgram) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (otherProgram) {
                ::execl("/bin/sh", "sh", "-c", "exec 3<\"$1\" && echo r && read go && cat <&3", "sh", path.c_str(),
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            const int fd = ::open(path.c_str(), O_RDONLY);
            char byte = 0;
            if (fd < 0 || ::write(1, "r\n", 2) != 2 || ::read(0, &byte, 1) != 1) ::_exit(1);
            char chunk[256];
            for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
                if (::write(1, chunk, static_cast<size_t>(got)) != got) ::_exit(1);
            ::_exit(0);
        }
        ::close(in[0]);
        ::close(out[1]);
        _to = in[1];
        _from = out[0];
        char ready[2] = {};
        _ready = ::read(_from, ready, 2) == 2 && ready[0] == 'r';
    }
    ~Holder() { letGo(); }
    bool ready() const { return _ready; }
    // What the holder reads through its descriptor once let go.
    std::string letGo() {
        if (_pid <= 0) return std::string();
        std::string read;
        if (::write(_to, "g\n", 2) == 2) {
            char chunk[256];
            for (ssize_t got; (got = ::read(_from, chunk, sizeof chunk)) > 0;) read.append(chunk, static_cast<size_t>(got));
        }
        ::close(_to);
        ::close(_from);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
        return read;
    }

private:
    pid_t _pid = -1;
    int _to = -1, _from = -1;
    bool _ready = false;
};

enum class Stranger { OPEN_IN_A_COPY, OPEN_IN_ANOTHER_PROGRAM, GAMES_OWN, LINK, MOUNT };

const char* nameOf(Stranger stranger) {
    switch (stranger) {
    case Stranger::OPEN_IN_A_COPY: return "a file another copy of the game has open";
    case Stranger::OPEN_IN_ANOTHER_PROGRAM: return "a file another program has open";
    case Stranger::GAMES_OWN: return "the game's own file";
    case Stranger::LINK: return "a link to a file outside";
    case Stranger::MOUNT: return "a mount point";
    }
    return "";
}

class OwnFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/talvik-own-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root + "/game/box");
        fs::create_directories(root + "/outside");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string root;
};

// What a run of the game at a start does in the folder: sweeps what its record shows a killed run left.
void startOfTheGameIn(const std::string& folder) {
    const pid_t start = ::fork();
    if (start == 0) {
        removeFreshLeftoversIn(folder);
        ::_exit(0);
    }
    ::waitpid(start, nullptr, 0);
}

TEST_F(OwnFilesTest, AStrangerAtEveryPlaceTheEngineRemovesOrReplacesIsLeftAlone) {
    FileUtils* files = FileUtils::getInstance();
    const std::string game = root + "/game";
    const std::string box = game + "/box";
    // The stranger's name is of the fresh form, so that the sweep has something a name alone would take.
    const std::string name = ".theirs.new-ffffff";
    struct Place {
        const char* name;
        // The game named the entry for a whole-file replacement: its name takes the new file, and whoever has the
        // old one open keeps those bytes whole.
        bool replacesAName;
        // The place chooses by itself what it takes: the game's own file there is a stranger too.
        bool choosesItself;
        std::function<void(const std::string& path, Stranger stranger)> act;
    };
    const std::vector<Place> places = {
        {"FileUtils::removeFile", false, false, [&](const std::string& path, Stranger) { files->removeFile(path); }},
        {"FileUtils::removeDirectory of its folder", false, false,
         [&](const std::string&, Stranger) { files->removeDirectory(box + "/"); }},
        {"FileUtils::renameFile over it", true, false,
         [&](const std::string& path, Stranger) {
             filetest::writeAll(game + "/mine.txt", "mine");
             files->renameFile(game + "/mine.txt", path);
         }},
        {"AtomicFile::write over it", true, false,
         [&](const std::string& path, Stranger) { AtomicFile::write(path, "mine", 0644); }},
        {"FolderTree::remove", false, false, [&](const std::string&, Stranger) { FolderTree(game).remove("box/" + name); }},
        {"FolderTree::removeAll of its folder", false, false,
         [&](const std::string&, Stranger) { FolderTree(game).removeAll("box"); }},
        {"FolderTree::rename over it", false, false,
         [&](const std::string&, Stranger) {
             filetest::writeAll(box + "/mine.txt", "mine");
             FolderTree(game).rename("box/mine.txt", "box/" + name, false, nullptr);
         }},
        {"the fresh-file sweep at a start", false, true,
         [&](const std::string& path, Stranger stranger) {
             // A file open elsewhere, a link or a mount even where the record names them as made by the engine,
             // with their nodes; the game's own file as the game's write left the record.
             struct stat status {};
             ::lstat(path.c_str(), &status);
             if (stranger != Stranger::GAMES_OWN)
                 filetest::writeAll(game + "/.talvik-fresh", "+box/" + name + "\n=box/" + name + " " +
                                                                 std::to_string(status.st_ino) + "\n");
             startOfTheGameIn(game);
         }},
    };
    const std::vector<Stranger> strangers = {Stranger::OPEN_IN_A_COPY, Stranger::OPEN_IN_ANOTHER_PROGRAM,
                                             Stranger::GAMES_OWN, Stranger::LINK, Stranger::MOUNT};
    const std::string path = box + "/" + name;
    int checked = 0;
    for (const Place& place : places) {
        for (Stranger stranger : strangers) {
            if (stranger == Stranger::GAMES_OWN && !place.choosesItself) continue;
            SCOPED_TRACE(std::string(place.name) + ", " + nameOf(stranger));
            std::error_code ignored;
            fs::remove_all(game, ignored);
            fs::create_directories(box);
            std::unique_ptr<Holder> holder;
            std::unique_ptr<testkit::ScratchMount> mount;
            switch (stranger) {
            case Stranger::OPEN_IN_A_COPY:
            case Stranger::OPEN_IN_ANOTHER_PROGRAM:
                filetest::writeAll(path, "theirs");
                holder = std::make_unique<Holder>(path, stranger == Stranger::OPEN_IN_ANOTHER_PROGRAM);
                ASSERT_TRUE(holder->ready());
                break;
            case Stranger::GAMES_OWN: {
                // Written by the game in a run that keeps the record.
                const pid_t run = ::fork();
                if (run == 0) {
                    removeFreshLeftoversIn(game);
                    ::_exit(FileUtils::getInstance()->writeStringToFile("theirs", path) ? 0 : 1);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(run, &status, 0), run);
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                break;
            }
            case Stranger::LINK:
                filetest::writeAll(root + "/outside/kept.txt", "theirs");
                fs::create_symlink(root + "/outside/kept.txt", path);
                break;
            case Stranger::MOUNT:
                mount = std::make_unique<testkit::ScratchMount>(path);
                if (!mount->mounted()) GTEST_SKIP() << mount->why();
                filetest::writeAll(path + "/user.txt", "theirs");
                break;
            }
            place.act(path, stranger);
            switch (stranger) {
            case Stranger::OPEN_IN_A_COPY:
            case Stranger::OPEN_IN_ANOTHER_PROGRAM:
                if (!place.replacesAName) {
                    EXPECT_EQ(filetest::readAll(path), "theirs") << "removed while open";
                }
                EXPECT_EQ(holder->letGo(), "theirs");
                break;
            case Stranger::GAMES_OWN:
                EXPECT_EQ(filetest::readAll(path), "theirs");
                break;
            case Stranger::LINK:
                EXPECT_EQ(filetest::readAll(root + "/outside/kept.txt"), "theirs");
                break;
            case Stranger::MOUNT: {
                struct stat inside {}, folder {};
                EXPECT_EQ(::stat(path.c_str(), &inside), 0);
                EXPECT_EQ(::stat(box.c_str(), &folder), 0);
                EXPECT_NE(inside.st_dev, folder.st_dev) << "the mount is gone";
                EXPECT_EQ(filetest::readAll(path + "/user.txt"), "theirs");
                break;
            }
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 8 * 4 + 1);
}

// The rule itself: what it takes (a file no one else has open, a link as a name, an empty folder, a tree of its own
// mount) and why it leaves the rest.
TEST_F(OwnFilesTest, TheRuleTakesOnlyWhatNoOneElseHasAndStaysOnItsMount) {
    const std::string box = root + "/game/box";
    filetest::writeAll(box + "/mine.txt", "mine");
    filetest::writeAll(box + "/theirs.txt", "theirs");
    filetest::writeAll(root + "/outside/kept.txt", "kept");
    fs::create_symlink(root + "/outside/kept.txt", box + "/link");
    fs::create_directories(box + "/empty");
    testkit::ScratchMount mount(box + "/disk");
    const int dir = ::open(box.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    // This process's own descriptor is its own writer's.
    const int mine = ::open((box + "/mine.txt").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(whyNotRemovable(dir, "mine.txt", Whose::RECORDED), "");
    EXPECT_TRUE(removeOwn(dir, "mine.txt", Whose::RECORDED));
    ::close(mine);
    EXPECT_TRUE(removeOwn(dir, "link", Whose::RECORDED));
    EXPECT_EQ(filetest::readAll(root + "/outside/kept.txt"), "kept");
    EXPECT_TRUE(removeOwn(dir, "empty", Whose::RECORDED));
    EXPECT_TRUE(removeOwn(dir, "nothing-here", Whose::RECORDED));
    {
        Holder holder(box + "/theirs.txt", false);
        ASSERT_TRUE(holder.ready());
        EXPECT_NE(whyNotRemovable(dir, "theirs.txt", Whose::RECORDED).find("open elsewhere"), std::string::npos);
        EXPECT_FALSE(removeOwn(dir, "theirs.txt", Whose::ASKED));
        EXPECT_FALSE(removeOwnTreePath(box, Whose::ASKED));
        EXPECT_TRUE(fs::exists(box + "/theirs.txt"));
    }
    EXPECT_TRUE(removeOwn(dir, "theirs.txt", Whose::RECORDED)) << "let go, it may go";
    if (mount.mounted()) {
        filetest::writeAll(box + "/disk/user.txt", "user");
        EXPECT_NE(whyNotRemovable(dir, "disk", Whose::ASKED).find("mount point"), std::string::npos);
        EXPECT_FALSE(removeOwnTreePath(box, Whose::ASKED));
        EXPECT_EQ(filetest::readAll(box + "/disk/user.txt"), "user");
    }
    ::close(dir);
    if (!mount.mounted()) GTEST_SKIP() << mount.why();
}

// A move to a free name (how the store sets its damaged files aside): what stands at the name is never replaced,
// and what leaves its name does so under the rule.
TEST_F(OwnFilesTest, AMoveToAFreeNameNeverReplacesAndMovesOnlyWhatNoOneElseHas) {
    const std::string box = root + "/game/box";
    const std::string from = box + "/data.sqlite", to = box + "/data.sqlite.damaged-1";
    const std::string outside = root + "/outside/kept.txt";
    enum class At { FILE_AT_THE_NAME, LINK_AT_THE_NAME, OPEN_IN_A_COPY, OPEN_IN_ANOTHER_PROGRAM, OWN_DESCRIPTOR,
                    A_LINK, A_FOLDER, A_MOUNT };
    struct Case {
        const char* name;
        At at;
        bool moves;
        int error;
    };
    const Case cases[] = {
        {"a file at the free name", At::FILE_AT_THE_NAME, false, EEXIST},
        {"a link at the free name", At::LINK_AT_THE_NAME, false, EEXIST},
        {"a file another copy of the game has open", At::OPEN_IN_A_COPY, false, EBUSY},
        {"a file another program has open", At::OPEN_IN_ANOTHER_PROGRAM, false, EBUSY},
        {"a file this process itself has open", At::OWN_DESCRIPTOR, true, 0},
        {"a link, moved as a name", At::A_LINK, true, 0},
        {"a folder", At::A_FOLDER, true, 0},
        {"a mount point", At::A_MOUNT, false, EBUSY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(box, ignored);
        fs::create_directories(box);
        filetest::writeAll(outside, "kept");
        std::unique_ptr<Holder> holder;
        std::unique_ptr<testkit::ScratchMount> mount;
        int own = -1;
        switch (c.at) {
        case At::A_LINK: fs::create_symlink(outside, from); break;
        case At::A_FOLDER:
            fs::create_directories(from);
            filetest::writeAll(from + "/inside", "mine");
            break;
        case At::A_MOUNT:
            mount = std::make_unique<testkit::ScratchMount>(from);
            if (!mount->mounted()) continue;
            filetest::writeAll(from + "/user.txt", "user");
            break;
        default: filetest::writeAll(from, "mine"); break;
        }
        switch (c.at) {
        case At::FILE_AT_THE_NAME: filetest::writeAll(to, "theirs"); break;
        case At::LINK_AT_THE_NAME: fs::create_symlink(outside, to); break;
        case At::OPEN_IN_A_COPY:
        case At::OPEN_IN_ANOTHER_PROGRAM:
            holder = std::make_unique<Holder>(from, c.at == At::OPEN_IN_ANOTHER_PROGRAM);
            ASSERT_TRUE(holder->ready());
            break;
        case At::OWN_DESCRIPTOR: own = ::open(from.c_str(), O_RDONLY | O_CLOEXEC); break;
        default: break;
        }
        std::string why;
        errno = 0;
        const bool moved = renameOwnIfFreePath(from, to, Whose::RECORDED, &why);
        const int error = errno;
        EXPECT_EQ(moved, c.moves) << why;
        if (!c.moves) {
            EXPECT_EQ(error, c.error) << why;
        }
        struct stat at {}, left {};
        const bool atTheName = ::lstat(to.c_str(), &at) == 0, stayed = ::lstat(from.c_str(), &left) == 0;
        EXPECT_EQ(stayed, !c.moves);
        EXPECT_EQ(filetest::readAll(outside), "kept");
        switch (c.at) {
        case At::FILE_AT_THE_NAME:
            EXPECT_EQ(filetest::readAll(to), "theirs");
            EXPECT_EQ(filetest::readAll(from), "mine");
            break;
        case At::LINK_AT_THE_NAME: EXPECT_TRUE(atTheName && S_ISLNK(at.st_mode)); break;
        case At::OPEN_IN_A_COPY:
        case At::OPEN_IN_ANOTHER_PROGRAM:
            EXPECT_NE(why.find("open elsewhere"), std::string::npos) << why;
            EXPECT_FALSE(atTheName);
            EXPECT_EQ(holder->letGo(), "mine");
            break;
        case At::OWN_DESCRIPTOR: EXPECT_EQ(filetest::readAll(to), "mine"); break;
        case At::A_LINK: EXPECT_TRUE(atTheName && S_ISLNK(at.st_mode)); break;
        case At::A_FOLDER: EXPECT_EQ(filetest::readAll(to + "/inside"), "mine"); break;
        case At::A_MOUNT:
            EXPECT_FALSE(atTheName);
            EXPECT_EQ(filetest::readAll(from + "/user.txt"), "user");
            break;
        }
        if (own >= 0) ::close(own);
    }
}

} // namespace
