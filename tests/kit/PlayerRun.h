#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testkit {

// What a run of the player printed (stdout and stderr together) and how it ended.
struct PlayerRun {
    int exitCode = -1; // -1 when the process did not exit normally
    std::string output;
    bool contains(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Plays a game folder in the player binary (its path is the suite's TALVIK_PLAYER) with extra arguments,
// e.g. "--frames 120 --fixed-step 0.0166666667 --size 96x144 --screenshot 'frame.png'". A positive timeout ends
// a player that hangs.
PlayerRun runPlayer(const std::string& player, const std::string& game, const std::string& arguments,
                    int timeoutSeconds = 0);

// Runs a shell command; the output is what it writes on its standard output (redirect inside the command for more).
PlayerRun runCommand(const std::string& command);

// A frame budget no run reaches before its timeout, for a game that waits for a peer, a file or a thread and
// ends itself (close()) once the event came: a count of frames says nothing of how long the wait took.
inline const char* const kFramesUntilTheGameCloses = "--frames 1000000000";

// A player run in the background, for a test that acts on it while it runs (signals, its window): what it
// writes (stdout and stderr together) goes to a file the test reads meanwhile; SIGINT and SIGTERM have their
// default actions in it whatever the test's process does with them. The destructor kills and reaps a run that
// is still going.
class PlayerProcess {
public:
    PlayerProcess(const std::string& player, const std::string& game, const std::vector<std::string>& arguments);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    bool started() const { return _pid > 0; }
    pid_t pid() const { return _pid; }
    std::string output() const;
    // Waits until the output holds text, the run ended or the time ran out; true when the text came.
    bool waitForOutput(const std::string& text, std::chrono::seconds most = std::chrono::seconds(30));
    void sendSignal(int signal) const;
    // Waits for the run's end until the time ran out; true when it ended (exitCode, endSignal).
    bool waitForEnd(std::chrono::seconds most = std::chrono::seconds(30));
    int exitCode() const { return _exitCode; }   // -1 unless it exited
    int endSignal() const { return _endSignal; } // the signal that ended it, 0 for none

private:
    pid_t _pid = -1;
    std::string _log;
    int _exitCode = -1;
    int _endSignal = 0;
};

// A fresh game folder NAME under the test output folder holding the given files (relative path → bytes).
std::string makeGameFolder(const std::string& name, const std::map<std::string, std::string>& files);

// The bytes of a file, empty when it cannot be read.
std::string fileBytes(const std::string& path);

// The lines of OUTPUT that start with PREFIX, in order, each ending in a newline.
std::string linesWithPrefix(const std::string& output, const std::string& prefix);

// Points the players a test starts at a data folder of its own (their writable path and local storage), for
// as long as the object lives.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            _old = old;
            _had = true;
        }
        std::filesystem::create_directories(folder);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~ScopedDataHome() {
        if (_had)
            setenv("XDG_DATA_HOME", _old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

private:
    std::string _old;
    bool _had = false;
};

} // namespace testkit
