// Two copies of a game (processes of their own) on one store while its files get second names or links: they share
// one store, nothing another copy has open is replaced, copied over or set aside, and every acknowledged save stays.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "device/linux/AtomicFile.h"
#include "runtime/LocalStorage.h"

using namespace talvik2d;
namespace fs = std::filesystem;

namespace {

// A folder for the store: in memory where the machine has a memory file system, so that the test times the
// copies' locking and not the disk's syncs.
std::string storeFolder(const std::string& name) {
    std::error_code ignored;
    for (const char* base : {"/dev/shm", "/tmp"}) {
        const fs::path folder = fs::path(base) / ("talvik-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(folder, ignored);
        if (fs::create_directories(folder, ignored)) return folder.string();
    }
    return {};
}

// A copy of the game in a process of its own. It saves prefix<i> = v<i> one after another, says "up" on its pipe
// after its first saves, stops at its count or once told to (when count is 0), and reports how many saves were
// acknowledged and whether the open and every save succeeded. One that reads first says "up" once it has read,
// and makes its count of saves only once told to.
class Copy {
public:
    Copy(const std::string& store, const std::string& prefix, int count, int lockTimeoutMs = 5000,
         bool readsFirst = false, uid_t user = 0) {
        int up[2], stop[2], report[2];
        if (::pipe(up) != 0 || ::pipe(stop) != 0 || ::pipe(report) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(up[0]);
            ::close(stop[1]);
            ::close(report[0]);
            localStorageSetLockTimeout(lockTimeoutMs);
            // Another user's copy of the game.
            const bool asUser = !user || (::setgid(user) == 0 && ::setuid(user) == 0);
            std::string found = !asUser ? "not run as the user" : localStorageInit(store) ? "ok" : "not open";
            int saved = 0;
            char byte = 0;
            if (readsFirst) {
                std::string value;
                localStorageGetItem("a0", &value);
                if (::write(up[1], "u", 1) != 1 || ::read(stop[0], &byte, 1) != 1) found = "no pipe";
            }
            ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
            for (int i = 0; found == "ok"; ++i) {
                if (count ? i == count : i >= 40 && ::read(stop[0], &byte, 1) == 1) break;
                std::string why;
                if (!localStorageSetItem(prefix + std::to_string(i), "v" + std::to_string(i), &why)) {
                    found = "save " + std::to_string(i) + " failed: " + why;
                } else {
                    ++saved;
                }
                if (i == 20 && !readsFirst && ::write(up[1], "u", 1) != 1) found = "no pipe";
                // Told to stop only by the others' end: a pace that keeps the count of its saves low.
                if (!count && i >= 40) ::usleep(500);
                if (i > 200000) found = "never told to stop";
            }
            localStorageFree();
            found = std::to_string(saved) + " " + found;
            const ssize_t written = ::write(report[1], found.data(), found.size());
            ::_exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
        }
        ::close(up[1]);
        ::close(stop[0]);
        ::close(report[1]);
        ::signal(SIGPIPE, SIG_IGN); // a stop written to a copy that ended is told by the write, not a signal
        _up = up[0];
        _stop = stop[1];
        _report = report[0];
    }
    ~Copy() {
        if (_pid > 0 && !_reaped) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        for (int fd : {_up, _stop, _report})
            if (fd >= 0) ::close(fd);
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    bool waitUntilUp() {
        char byte = 0;
        return _pid > 0 && ::read(_up, &byte, 1) == 1;
    }
    // What it reported once it ended: the acknowledged saves, then "ok" or what failed.
    std::string finish() {
        if (_pid <= 0) return "not started";
        // A copy with a count of its own may have ended already, its end of the pipe closed with it.
        if (::write(_stop, "s", 1) != 1 && errno != EPIPE) return "no pipe";
        std::string found;
        char chunk[256];
        for (ssize_t got; (got = ::read(_report, chunk, sizeof chunk)) > 0;)
            found.append(chunk, static_cast<size_t>(got));
        ::waitpid(_pid, nullptr, 0);
        _reaped = true;
        return found;
    }

private:
    pid_t _pid = -1;
    bool _reaped = false;
    int _up = -1, _stop = -1, _report = -1;
};

int acknowledged(const std::string& report) { return std::atoi(report.c_str()); }

// How many of prefix0 .. prefix<count - 1> the store lacks or holds with another value.
int missing(const std::string& prefix, int count) {
    int lost = 0;
    for (int i = 0; i < count; ++i) {
        std::string value;
        if (!localStorageGetItem(prefix + std::to_string(i), &value) || value != "v" + std::to_string(i)) ++lost;
    }
    return lost;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// While copy A saves, one of the store's files gets a second name (a hard link, as a backup or a snapshot makes), or
// a file of the user's is put at the name of one of them (a hard link to it, or a symbolic one), and copy B starts
// and saves. B shares the files A has open, as they are, or (the names no longer all A's) stays
// closed without touching them: neither loses a save it was told was done, nothing is set aside, the user's file
// keeps its bytes, and a later run finds every save (but A's, where its very file lost the store's name).
TEST(SharedStoreTest, TwoCopiesShareOneStoreWhateverNamesItsFilesGetWhileOneSaves) {
    guardDatabaseFiles();
    constexpr int kSavesOfB = 60;
    enum Put { SecondName, HardLinkPut, SymbolicLinkPut };
    struct Case {
        const char* name;
        const char* suffix;
        Put put;
        bool shared;             // whether B opens the store
        bool readsFirst = false; // whether A has only read when the name is put (SQLite then holds no lock)
        // Whether A's file keeps the store's name: one put in its place leaves A writing a file of no name.
        bool named = true;
    };
    const Case cases[] = {
        {"a second name of data.sqlite while A has only read", "", SecondName, true, true},
        {"a second name of data.sqlite", "", SecondName, true},
        {"a second name of data.sqlite-wal", "-wal", SecondName, true},
        {"a second name of data.sqlite-shm", "-shm", SecondName, true},
        {"a hard link to the user's file put at data.sqlite", "", HardLinkPut, false, false, false},
        {"a symbolic link to the user's file put at data.sqlite", "", SymbolicLinkPut, false, false, false},
        {"a hard link to the user's file put at data.sqlite-wal", "-wal", HardLinkPut, false},
        {"a hard link to the user's file put at data.sqlite-shm", "-shm", HardLinkPut, false},
        {"a symbolic link to the user's file put at data.sqlite-wal", "-wal", SymbolicLinkPut, false},
        {"a symbolic link to the user's file put at data.sqlite-shm", "-shm", SymbolicLinkPut, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = storeFolder("shared-store");
        ASSERT_FALSE(root.empty());
        const std::string store = root + "/data.sqlite";
        const std::string users = root + "/user.txt";
        const std::string usersBytes = std::string(1, '\0') + std::string(5000, 'u');
        std::ofstream(users, std::ios::binary) << usersBytes;
        if (c.readsFirst) {
            ASSERT_TRUE(localStorageInit(store));
            ASSERT_TRUE(localStorageSetItem("a0", "v0"));
            localStorageFree();
        }
        Copy a(store, "a", c.readsFirst ? 40 : 0, 5000, c.readsFirst);
        ASSERT_TRUE(a.waitUntilUp());
        const std::string put = root + "/put";
        switch (c.put) {
        case SecondName:
            ASSERT_EQ(::link((store + c.suffix).c_str(), put.c_str()), 0);
            break;
        case HardLinkPut:
            ASSERT_EQ(::link(users.c_str(), put.c_str()), 0);
            ASSERT_EQ(::rename(put.c_str(), (store + c.suffix).c_str()), 0);
            break;
        case SymbolicLinkPut:
            ASSERT_EQ(::symlink(users.c_str(), put.c_str()), 0);
            ASSERT_EQ(::rename(put.c_str(), (store + c.suffix).c_str()), 0);
            break;
        }
        std::string reportOfB;
        {
            testing::internal::CaptureStdout();
            Copy b(store, "b", kSavesOfB, 100);
            reportOfB = b.finish();
            testing::internal::GetCapturedStdout();
        }
        const std::string reportOfA = a.finish();
        EXPECT_EQ(reportOfB, c.shared ? std::to_string(kSavesOfB) + " ok" : "0 not open");
        EXPECT_EQ(reportOfA.substr(reportOfA.find(' ') + 1), "ok") << reportOfA;
        EXPECT_TRUE(fileBytes(users) == usersBytes) << "the user's file was written";
        if (c.named) {
            for (const auto& entry : fs::directory_iterator(root))
                EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos) << entry.path();
            ASSERT_TRUE(localStorageInit(store));
            EXPECT_EQ(missing("a", acknowledged(reportOfA)), 0) << "of A's " << reportOfA;
            EXPECT_EQ(missing("b", acknowledged(reportOfB)), 0) << "of B's " << reportOfB;
            localStorageFree();
        }
        fs::remove_all(root);
    }
}

// Copy A, run by another user (a store folder two users' copies of the game share), saves while copy B of this
// user starts: the store's files are A's, which B may not go on writing, and A has them open. B stays closed
// without replacing them (A would go on saving into a file of no name); once A has ended, a run of this user's
// goes on from a copy of A's store with every save A was told was done.
TEST(SharedStoreTest, AnotherUsersCopyKeepsTheStoreItHasOpen) {
    if (::geteuid() != 0) GTEST_SKIP() << "running a copy as another user needs the right to change users";
    guardDatabaseFiles();
    const uid_t other = 4242;
    const std::string root = storeFolder("other-user");
    ASSERT_FALSE(root.empty());
    ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
    const std::string store = root + "/data.sqlite";
    Copy a(store, "a", 0, 5000, false, other);
    ASSERT_TRUE(a.waitUntilUp());
    struct stat status;
    ASSERT_EQ(::stat(store.c_str(), &status), 0);
    ASSERT_EQ(status.st_uid, other);
    std::string reportOfB;
    {
        testing::internal::CaptureStdout();
        Copy b(store, "b", 60, 100);
        reportOfB = b.finish();
        testing::internal::GetCapturedStdout();
    }
    const std::string reportOfA = a.finish();
    EXPECT_EQ(reportOfB, "0 not open");
    EXPECT_EQ(reportOfA.substr(reportOfA.find(' ') + 1), "ok") << reportOfA;
    ASSERT_EQ(::stat(store.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, other) << "A's store kept its name";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(localStorageInit(store));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing("a", acknowledged(reportOfA)), 0) << "of A's " << reportOfA;
    localStorageFree();
    fs::remove_all(root);
}

} // namespace

namespace {

// A run of the game in a process of its own, killed (ended without closing the store) after it saved key = "saved",
// or (no key) after it found "first" saved.
bool savedAndKilled(const std::string& store, const std::string& key) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::string found;
        const bool done =
            localStorageInit(store) && (key.empty() ? localStorageGetItem("first", &found) && found == "saved"
                                                    : localStorageSetItem(key, "saved"));
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string valueOf(const std::string& key) {
    std::string value = "<none>";
    localStorageGetItem(key, &value);
    return value;
}

// A killed run's saves are in the log it left beside the store. The next run plays that log into the file it was
// written for, also when the store got a second name meanwhile (the open then goes on in a copy of its own), and a
// run killed after that keeps its saves too. A log left beside another file than its own (a backup moved or copied
// to the store's name, or no file, the store removed) is never played into it: it is set aside, said once, and the
// file opens as it is.
TEST(KilledRunLogTest, ALogIsPlayedOnlyIntoTheFileItWasWrittenFor) {
    guardDatabaseFiles();
    enum Between { Nothing, SecondName, BackupMoved, BackupCopied, StoreRemoved };
    struct Case {
        const char* name;
        Between between; // what happens to the store after the first killed run
        bool played;     // whether the killed runs' saves are found
    };
    const Case cases[] = {
        {"nothing between", Nothing, true},
        {"the store given a second name, then a run that only reads killed, then one that saves", SecondName, true},
        {"a backup moved to the store's name", BackupMoved, false},
        {"a backup copied to the store's name", BackupCopied, false},
        {"the store removed", StoreRemoved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = storeFolder("killed-run-log");
        ASSERT_FALSE(root.empty());
        const std::string store = root + "/data.sqlite";
        // The record a log carries is an extended attribute.
        if (!c.played && ::lsetxattr(root.c_str(), "user.probe", "1", 1, 0) != 0) {
            fs::remove_all(root);
            continue;
        }
        ASSERT_TRUE(localStorageInit(store));
        ASSERT_TRUE(localStorageSetItem("closed", "before"));
        localStorageFree();
        const std::string backedUp = fileBytes(store);
        if (c.between == BackupMoved) std::ofstream(root + "/backup", std::ios::binary) << backedUp;
        ASSERT_TRUE(savedAndKilled(store, "first"));
        ASSERT_TRUE(fs::exists(store + "-wal")) << "the killed run left no log";
        switch (c.between) {
        case Nothing:
            break;
        case SecondName:
            ASSERT_EQ(::link(store.c_str(), (root + "/backup").c_str()), 0);
            ASSERT_TRUE(savedAndKilled(store, ""));
            ASSERT_TRUE(savedAndKilled(store, "second"));
            break;
        case BackupMoved:
            ASSERT_EQ(::rename((root + "/backup").c_str(), store.c_str()), 0);
            break;
        case BackupCopied:
            fs::remove(store);
            std::ofstream(store, std::ios::binary) << backedUp;
            break;
        case StoreRemoved:
            fs::remove(store);
            break;
        }
        testing::internal::CaptureStdout();
        ASSERT_TRUE(localStorageInit(store));
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(valueOf("closed"), c.between == StoreRemoved ? "<none>" : "before");
        EXPECT_EQ(valueOf("first"), c.played ? "saved" : "<none>");
        if (c.between == SecondName) {
            EXPECT_EQ(valueOf("second"), "saved");
        }
        EXPECT_TRUE(localStorageSetItem("later", "kept"));
        localStorageFree();
        if (c.played) {
            EXPECT_EQ(said, "");
            EXPECT_FALSE(fs::exists(store + ".damaged-1-wal"));
        } else {
            EXPECT_EQ(said, "local storage: " + store + "-wal was written for another file than " + store +
                                "; it was set aside as " + store + ".damaged-1-wal\n");
            EXPECT_TRUE(fs::exists(store + ".damaged-1-wal"));
        }
        ASSERT_TRUE(localStorageInit(store));
        EXPECT_EQ(valueOf("later"), "kept");
        localStorageFree();
        fs::remove_all(root);
    }
}

} // namespace
