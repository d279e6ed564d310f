// Two copies of a game (processes of their own) on one store while its files get second names or links: they share
// one store, nothing another copy has open is replaced, copied over or set aside, and every acknowledged save stays.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
// acknowledged and whether the open and every save succeeded.
class Copy {
public:
    Copy(const std::string& store, const std::string& prefix, int count, int lockTimeoutMs = 5000) {
        int up[2], stop[2], report[2];
        if (::pipe(up) != 0 || ::pipe(stop) != 0 || ::pipe(report) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(up[0]);
            ::close(stop[1]);
            ::close(report[0]);
            ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
            localStorageSetLockTimeout(lockTimeoutMs);
            std::string found = localStorageInit(store) ? "ok" : "not open";
            int saved = 0;
            char byte = 0;
            for (int i = 0; found == "ok"; ++i) {
                if (count ? i == count : i >= 40 && ::read(stop[0], &byte, 1) == 1) break;
                std::string why;
                if (!localStorageSetItem(prefix + std::to_string(i), "v" + std::to_string(i), &why)) {
                    found = "save " + std::to_string(i) + " failed: " + why;
                } else {
                    ++saved;
                }
                if (i == 20 && ::write(up[1], "u", 1) != 1) found = "no pipe";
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
        if (::write(_stop, "s", 1) != 1) return "no pipe";
        std::string found;
        char chunk[256];
        for (ssize_t got; (got = ::read(_report, chunk, sizeof chunk)) > 0;) found.append(chunk, static_cast<size_t>(got));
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
// a file of the user's is put at the name of A's log or its shared memory (a hard link to it, or a symbolic one),
// and copy B starts and saves. B shares the files A has open, as they are, or (its log's names no longer A's) stays
// closed without touching them: neither loses a save it was told was done, nothing is set aside, the user's file
// keeps its bytes, and a later run finds every save.
TEST(SharedStoreTest, TwoCopiesShareOneStoreWhateverNamesItsFilesGetWhileOneSaves) {
    guardDatabaseFiles();
    constexpr int kSavesOfB = 60;
    enum Put { SecondName, HardLinkPut, SymbolicLinkPut };
    struct Case {
        const char* name;
        const char* suffix;
        Put put;
        bool shared; // whether B opens the store
    };
    const Case cases[] = {
        {"a second name of data.sqlite", "", SecondName, true},
        {"a second name of data.sqlite-wal", "-wal", SecondName, true},
        {"a second name of data.sqlite-shm", "-shm", SecondName, true},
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
        Copy a(store, "a", 0);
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
        ASSERT_TRUE(localStorageInit(store));
        EXPECT_EQ(missing("a", acknowledged(reportOfA)), 0) << "of A's " << reportOfA;
        EXPECT_EQ(missing("b", acknowledged(reportOfB)), 0) << "of B's " << reportOfB;
        localStorageFree();
        EXPECT_TRUE(fileBytes(users) == usersBytes) << "the user's file was written";
        for (const auto& entry : fs::directory_iterator(root))
            EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos) << entry.path();
        fs::remove_all(root);
    }
}

} // namespace

