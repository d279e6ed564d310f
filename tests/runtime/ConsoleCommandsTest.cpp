#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device/FileUtils.h"
#include "kit/ConsoleClient.h"
#include "kit/DirectorKit.h"
#include "renderer/TextureCache.h"
#include "runtime/Configuration.h"
#include "director/Console.h"
#include "runtime/Director.h"

using namespace talvik2d;

namespace {

// One call the console made on the view: what, where, with which touch id, on which thread.
struct ViewCall {
    std::string what;
    float x = 0;
    float y = 0;
    intptr_t id = 0;
    int policy = -1;
    std::thread::id thread;
};

class RecordingView : public testkit::HeadlessView {
public:
    RecordingView() : testkit::HeadlessView(960, 640) {}
    void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) override {
        note("begin", num, ids, xs, ys);
    }
    void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) override {
        note("move", num, ids, xs, ys);
    }
    void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]) override {
        note("end", num, ids, xs, ys);
    }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy) override {
        calls.push_back({"design", width, height, 0, static_cast<int>(policy), std::this_thread::get_id()});
        testkit::HeadlessView::setDesignResolutionSize(width, height, policy);
    }
    std::vector<ViewCall> calls;

private:
    void note(const char* what, int num, const intptr_t ids[], const float xs[], const float ys[]) {
        ASSERT_EQ(num, 1);
        calls.push_back({what, xs[0], ys[0], ids[0], -1, std::this_thread::get_id()});
    }
};

// The director's console with a connected client: the console writes to client, the test reads peer.
class ConsoleTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        recording = new RecordingView();
        view = recording;
        director->setOpenGLView(recording);
        recording->release();
        director->startAnimation();
        console = director->getConsole();
        ASSERT_NE(console, nullptr);
        ASSERT_TRUE(socket.connected());
        client = socket.client;
        peer = socket.peer;
    }

    void run(const std::string& name, const std::string& args = "") {
        ASSERT_TRUE(console->runCommand(name, client, args)) << name;
    }
    // One frame: the scheduler's update runs what the handlers posted.
    void tick() { Director::getInstance()->mainLoop(1.0f / 60); }
    std::string received() { return socket.received(); }

    testkit::ConsoleClient socket;
    Console* console = nullptr;
    RecordingView* recording = nullptr;
    int client = -1;
    int peer = -1;
};

const char kDirectorHelp[] =
    "available director directives:\n\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU "
    "consumption\n\tend, exit this app.\n\tresume, resume all scheduled timers\n\tstop, Stops the animation. Nothing "
    "will be drawn.\n\tstart, Restart the animation again, Call this function only if [director stop] was called "
    "earlier\n";
const char kTouchHelp[] = "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n\tswipe x1 y1 x2 y2: "
                          "simulate touch swipe from (x1,y1) to (x2,y2).\n";
const char kTouchInvalid[] = "touch: invalid arguments.\n";

TEST_F(ConsoleTest, ImmediateRepliesAreSentAsGivenAndPostNothing) {
    struct Case {
        const char* command;
        const char* args;
        std::string reply;
    };
    const Case cases[] = {
        {"allocator", "",
         "allocator diagnostics not available. ZQ_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in zqConfig"},
        {"version", "", "talvik2d-x-3.11.1\n"},
        {"debugmsg", "", "Debug message is: off\n"},
        {"debugmsg", "yes", "Debug message is: off\n"},
        {"director", "help", kDirectorHelp},
        {"director", "-h", kDirectorHelp},
        {"director", "bogus", ""},
        {"touch", "help", kTouchHelp},
        {"touch", "-h", kTouchHelp},
        {"touch", "", ""},
        {"touch", "pinch 1 2", ""},
        {"touch", "tap 10", kTouchInvalid},
        {"touch", "tap 10 2x", kTouchInvalid},
        {"touch", "tap 10 20 30", kTouchInvalid},
        {"touch", "tap  10 20", kTouchInvalid}, // two blanks make an empty word
        {"touch", "tap 10 20 ", kTouchInvalid},
        {"touch", "tap 1e99 2", kTouchInvalid}, // no float holds it
        {"touch", "swipe 0 0 3", kTouchInvalid},
        {"touch", "swipe 0 0 3 y", kTouchInvalid},
        {"touch", "swipe 0 0 1e30 1", kTouchInvalid}, // would never end in steps of one
        {"fps", "maybe", ""},
        {"fileutils", "purge", "Unsupported argument: 'purge'. Supported arguments: 'flush' or nothing"},
        {"texture", "all", "Unsupported argument: 'all'. Supported arguments: 'flush' or nothing"},
        {"projection", "4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"projection", "custom", "Unsupported argument: 'custom'. Supported arguments: '2d' or '3d'\n"},
    };
    EXPECT_EQ(sizeof kDirectorHelp - 1, 329u);
    EXPECT_EQ(sizeof kTouchHelp - 1, 132u);
    EXPECT_EQ(sizeof kTouchInvalid - 1, 26u);
    for (const Case& c : cases) {
        run(c.command, c.args);
        EXPECT_EQ(received(), c.reply) << c.command << " '" << c.args << "'";
        tick();
        EXPECT_EQ(received(), "") << c.command << " '" << c.args << "'";
    }
    EXPECT_TRUE(recording->calls.empty());
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(director->isDisplayStats());
}

TEST_F(ConsoleTest, UnknownCommandRunsNothing) {
    EXPECT_FALSE(console->runCommand("fly", client, "away"));
    EXPECT_FALSE(console->runCommand("", client, ""));
    EXPECT_FALSE(console->runCommand("Help", client, ""));
    tick();
    EXPECT_EQ(received(), "");
}

TEST_F(ConsoleTest, HelpListsTheFifteenCommandsInByteOrder) {
    run("help");
    const std::string expected = std::string("\nAvailable commands:\n", 22) +
                                 "\tallocator\t\tDisplay allocator diagnostics for all allocators\n"
                                 "\tconfig\t\t\tPrint the Configuration object\n"
                                 "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: "
                                 "[on | off]\n"
                                 "\tdirector\t\tdirector commands, type -h or [director help] to list supported "
                                 "directives\n"
                                 "\texit\t\t\tClose connection to the console\n"
                                 "\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"
                                 "\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"
                                 "\thelp\t\t\tPrint this message\n"
                                 "\tprojection\t\tChange or print the current projection. Args: [2d | 3d]\n"
                                 "\tresolution\t\tChange or print the window resolution. Args: [width height "
                                 "resolution_policy | ]\n"
                                 "\tscenegraph\t\tPrint the scene graph\n"
                                 "\ttexture\t\t\tFlush or print the TextureCache info. Args: [flush | ] \n"
                                 "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list "
                                 "supported directives\n"
                                 "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
                                 "\tversion\t\t\tprint version string \n";
    EXPECT_EQ(received(), expected);
    EXPECT_EQ(console->getCommands().size(), 15u);
}

TEST_F(ConsoleTest, DebugMessagesSwitchForwarding) {
    run("debugmsg", "on");
    EXPECT_TRUE(console->isForwarding());
    EXPECT_EQ(received(), "");
    run("debugmsg");
    EXPECT_EQ(received(), "Debug message is: on\n");
    run("debugmsg", "off");
    EXPECT_FALSE(console->isForwarding());
    run("debugmsg");
    EXPECT_EQ(received(), "Debug message is: off\n");
}

TEST_F(ConsoleTest, ReportsArriveAfterTheFrameWithAPrompt) {
    Configuration::getInstance()->setValue("console.test", Value("marked"));
    const std::string config = Configuration::getInstance()->getInfo();
    ASSERT_NE(config.find("marked"), std::string::npos);
    run("config");
    EXPECT_EQ(received(), "");
    tick();
    EXPECT_EQ(received(), config + "> ");

    run("texture");
    EXPECT_EQ(received(), "");
    tick();
    EXPECT_EQ(received(), director->getTextureCache()->getCachedTextureInfo() + "> ");
}

TEST_F(ConsoleTest, ProjectionIsReportedAndChangedOnTheFrame) {
    const std::pair<Director::Projection, const char*> cases[] = {
        {Director::Projection::_2D, "2d"},
        {Director::Projection::_3D, "3d"},
        {Director::Projection::CUSTOM, "custom"},
    };
    for (const auto& c : cases) {
        director->setProjection(c.first);
        run("projection");
        tick();
        EXPECT_EQ(received(), std::string("Current projection: ") + c.second + "\n");
    }
    run("projection", "2d");
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
    tick();
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    run("projection", "3d");
    tick();
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    EXPECT_EQ(received(), "");
}

TEST_F(ConsoleTest, SceneGraphIsPrintedDepthFirst) {
    run("scenegraph");
    tick();
    EXPECT_EQ(received(), "\nTotal Nodes: 0\n> ") << "no running scene";

    Scene* scene = Scene::create();
    Node* a = Node::create();
    a->setTag(1);
    Node* b = Node::create();
    b->setTag(2);
    Node* c = Node::create();
    c->setTag(3);
    a->addChild(b);
    scene->addChild(a);
    scene->addChild(c);
    director->runWithScene(scene);
    tick();
    ASSERT_EQ(director->getRunningScene(), scene);
    ASSERT_EQ(scene->getChildrenCount(), 3); // the default camera first
    Node* camera = scene->getChildren().at(0);

    run("scenegraph");
    EXPECT_EQ(received(), "");
    tick();
    const std::string expected = "\n " + scene->getDescription() + "\n- " + camera->getDescription() + "\n- " +
                                 a->getDescription() + "\n-- " + b->getDescription() + "\n- " + c->getDescription() +
                                 "\nTotal Nodes: 5\n> ";
    EXPECT_EQ(received(), expected);
}

TEST_F(ConsoleTest, WindowReportAndDesignResolution) {
    recording->setDesignResolutionSize(480, 325, ResolutionPolicy::NO_BORDER);
    recording->calls.clear();
    run("resolution");
    EXPECT_EQ(received(), "");
    tick();
    // 960 x 640 under 480 x 325 without borders: scale 2, so 480 x 320 visible from y 2.5, cut to 2.
    EXPECT_EQ(received(), "Window Size:\n\t480 x 325 (points)\n\t480 x 325 (pixels)\n\t480 x 325 (design "
                          "resolution)\nResolution Policy: 1\nVisible Rect:\n\torigin: 0 x 2\n\tsize: 480 x 320\n");

    run("resolution", "800 600 2");
    run("resolution", "800");
    run("resolution", "640 x 3");
    EXPECT_TRUE(recording->calls.empty());
    tick();
    ASSERT_EQ(recording->calls.size(), 3u);
    const int expected[3][3] = {{800, 600, 2}, {800, 0, 0}, {640, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(recording->calls[i].what, "design");
        EXPECT_EQ(recording->calls[i].x, expected[i][0]) << i;
        EXPECT_EQ(recording->calls[i].y, expected[i][1]) << i;
        EXPECT_EQ(recording->calls[i].policy, expected[i][2]) << i;
    }
    EXPECT_TRUE(recording->getDesignResolutionSize().equals(Size(800, 600))) << "a zero height changes nothing";
    EXPECT_EQ(received(), "");
}

TEST_F(ConsoleTest, TapSendsBeginAndEndWithTheConsolesTouchId) {
    run("touch", "tap 10 20");
    EXPECT_EQ(received(), "");
    EXPECT_TRUE(recording->calls.empty());
    tick();
    ASSERT_EQ(recording->calls.size(), 2u);
    EXPECT_EQ(recording->calls[0].what, "begin");
    EXPECT_EQ(recording->calls[1].what, "end");
    for (const ViewCall& call : recording->calls) {
        EXPECT_FLOAT_EQ(call.x, 10);
        EXPECT_FLOAT_EQ(call.y, 20);
        EXPECT_EQ(call.id, console->getTouchId());
    }
}

TEST_F(ConsoleTest, TouchesLeaveTheGamesRandomNumbersAlone) {
    std::srand(42);
    const int first = std::rand();
    const int second = std::rand();
    std::srand(42);
    run("touch", "tap 10 20");
    run("touch", "swipe 0 0 1 1");
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(std::rand(), second);
    tick();
    EXPECT_FALSE(recording->calls.empty());
}

TEST_F(ConsoleTest, SwipeMovesInStepsOfOneAlongTheLongerSide) {
    struct Point {
        const char* what;
        float x, y;
    };
    struct Case {
        const char* args;
        std::vector<Point> calls;
    };
    const Case cases[] = {
        {"swipe 0 0 3 1", {{"begin", 0, 0}, {"move", 1, 1.0f / 3}, {"move", 2, 1.0f / 3 + 0.5f}, {"end", 3, 1}}},
        {"swipe 0 0 0 0.5", {{"begin", 0, 0}, {"end", 0, 0.5f}}},
        // The shorter side moves by its whole span over the remaining steps of the longer one each time.
        {"swipe 5 10 4 6",
         {{"begin", 5, 10},
          {"move", 4.75f, 9},
          {"move", 4.75f - 1.0f / 3, 8},
          {"move", 4.25f - 1.0f / 3, 7},
          {"end", 4, 6}}},
        {"swipe 3 2 0 2", {{"begin", 3, 2}, {"move", 2, 2}, {"move", 1, 2}, {"end", 0, 2}}},
    };
    for (const Case& c : cases) {
        recording->calls.clear();
        run("touch", c.args);
        tick();
        ASSERT_EQ(recording->calls.size(), c.calls.size()) << c.args;
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(recording->calls[i].what, c.calls[i].what) << c.args << " #" << i;
            EXPECT_NEAR(recording->calls[i].x, c.calls[i].x, 1e-4) << c.args << " #" << i;
            EXPECT_NEAR(recording->calls[i].y, c.calls[i].y, 1e-4) << c.args << " #" << i;
            EXPECT_EQ(recording->calls[i].id, console->getTouchId()) << c.args;
        }
    }
}

TEST_F(ConsoleTest, TouchIdIsReadWhenThePostedCallRuns) {
    run("touch", "swipe 0 0 0 3");
    console->setTouchId(4242); // after the handler, before the frame
    tick();
    ASSERT_EQ(recording->calls.size(), 4u);
    for (const ViewCall& call : recording->calls) EXPECT_EQ(call.id, 4242);
}

TEST_F(ConsoleTest, FpsAndFileUtilsFlushRunOnTheFrame) {
    run("fps", "on");
    EXPECT_FALSE(director->isDisplayStats());
    tick();
    EXPECT_TRUE(director->isDisplayStats());
    run("fps", "off");
    tick();
    EXPECT_FALSE(director->isDisplayStats());

    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    files->addSearchPath(TALVIK_FIXTURES_DIR "/files");
    const std::string full = files->fullPathForFilename("console-probe.txt");
    ASSERT_FALSE(full.empty());
    ASSERT_FALSE(files->getFullPathCache().empty());
    run("fileutils", "flush");
    EXPECT_FALSE(files->getFullPathCache().empty());
    tick();
    EXPECT_TRUE(files->getFullPathCache().empty());
    EXPECT_EQ(received(), "");
}

TEST_F(ConsoleTest, FileUtilsReportListsPathsAndTheCache) {
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    files->purgeCachedEntries();
    files->setSearchPaths({TALVIK_FIXTURES_DIR "/files"});
    files->setSearchResolutionsOrder({"hd/", ""});
    const std::string full = files->fullPathForFilename("console-probe.txt");
    ASSERT_FALSE(full.empty());
    run("fileutils");
    EXPECT_EQ(received(), "");
    tick();
    std::string expected = "\nSearch Paths:\n";
    for (const std::string& path : files->getSearchPaths()) expected += path + "\n";
    EXPECT_NE(expected.find(TALVIK_FIXTURES_DIR "/files"), std::string::npos) << expected;
    expected += "\nResolution Order:\n";
    for (const std::string& order : files->getSearchResolutionsOrder()) expected += order + "\n";
    expected +=
        "\nWritable Path:\n" + files->getWritablePath() + "\n\nFull Path Cache:\nconsole-probe.txt -> " + full + "\n> ";
    EXPECT_EQ(received(), expected);
}

TEST_F(ConsoleTest, DirectorControlsReachAPausedAndAStoppedLoop) {
    run("director", "pause");
    EXPECT_FALSE(director->isPaused());
    tick();
    EXPECT_TRUE(director->isPaused());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);

    // A paused loop runs no scheduler update: the resume must still get through.
    run("director", "resume");
    tick();
    EXPECT_FALSE(director->isPaused());

    run("director", "stop");
    tick();
    const unsigned int frames = director->getTotalFrames();
    tick();
    EXPECT_EQ(director->getTotalFrames(), frames) << "stopped";
    run("director", "start");
    EXPECT_EQ(director->getTotalFrames(), frames);
    tick();
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    EXPECT_EQ(received(), "");
}

TEST_F(ConsoleTest, DirectorEndPurgesOnTheNextTick) {
    recording->retain();
    run("director", "end");
    const unsigned int frames = director->getTotalFrames();
    tick(); // takes the request and lets its frame finish
    EXPECT_EQ(recording->ended, 0);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    tick();
    EXPECT_EQ(recording->ended, 1);
    recording->release();
}

TEST_F(ConsoleTest, ExitClosesTheClientAndForgetsIt) {
    console->getClients() = {7000, client, client};
    run("exit");
    EXPECT_EQ(console->getClients(), std::vector<int>{7000});
    EXPECT_EQ(::fcntl(client, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    client = socket.client = -1;
    char byte;
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0) << "the peer sees the end of the stream";
    console->getClients().clear();
}

// Handlers called on another thread, as a console front end would call them.
TEST_F(ConsoleTest, EngineWorkRunsOnTheMainThreadAndRepliesFollowIt) {
    director->pause();
    std::thread consoleThread([this] {
        console->runCommand("fps", client, "on");
        console->runCommand("resolution", client, "480 320 2");
        console->runCommand("touch", client, "tap 5 6");
        console->runCommand("projection", client, "");
        console->runCommand("director", client, "resume");
    });
    consoleThread.join();
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(recording->calls.empty());
    EXPECT_EQ(received(), "");

    tick(); // resumes at the start of the tick, then the scheduler runs the rest
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(director->isDisplayStats());
    ASSERT_EQ(recording->calls.size(), 3u);
    for (const ViewCall& call : recording->calls) EXPECT_EQ(call.thread, std::this_thread::get_id()) << call.what;
    EXPECT_EQ(recording->calls[0].what, "design");
    EXPECT_EQ(received(), "Current projection: 3d\n");
}

// ---- upload ----

std::string base64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v =
            (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The console keeps the writable path of its first upload for the process, so every upload test shares one
// folder, named without a final "/" so that the console has to add it.
class ConsoleUploadTest : public ConsoleTest {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/talvik-console-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        s_root = pattern;
        s_uploads = s_root + "/uploads";
        ASSERT_EQ(::mkdir(s_uploads.c_str(), 0755), 0);
    }
    static void TearDownTestSuite() {
        const int status = std::system(("rm -rf '" + s_root + "'").c_str());
        (void)status;
    }
    void SetUp() override {
        ConsoleTest::SetUp();
        FileUtils* files = FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
        files->setWritablePath(s_uploads);
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    void upload(const std::string& bytes, bool endStream = false) {
        send(bytes);
        if (endStream) ::shutdown(peer, SHUT_WR);
        run("upload", "ignored");
    }
    static std::string s_root;
    static std::string s_uploads;
};

std::string ConsoleUploadTest::s_root;
std::string ConsoleUploadTest::s_uploads;

TEST_F(ConsoleUploadTest, StoresTheDecodedBytesInTheWritablePath) {
    const std::string content("Hello, world\n\x00\xff binary", 22);
    upload("hello.bin " + base64(content) + "\n");
    EXPECT_EQ(readFile(s_uploads + "/hello.bin"), content) << "streamed to the file as it is read";
    tick();
    EXPECT_EQ(received(), "") << "a successful upload sends nothing";
    EXPECT_EQ(readFile(s_uploads + "/hello.bin"), content);
    EXPECT_TRUE(listDirectory(s_root) == std::vector<std::string>{"uploads"}) << "nothing beside the folder";

    // Uploading the same name again replaces the file.
    upload("hello.bin " + base64("A") + "\n");
    tick();
    EXPECT_EQ(readFile(s_uploads + "/hello.bin"), "A");
}

TEST_F(ConsoleUploadTest, ABrokenStreamKeepsWhatWasDecoded) {
    // Two whole groups, then a cut one: the cut group is dropped.
    upload("cut.txt " + base64("abcdef") + "Z2", true);
    tick();
    EXPECT_EQ(readFile(s_uploads + "/cut.txt"), "abcdef");
}

TEST_F(ConsoleUploadTest, BadNamesAreRefusedAndCreateNothing) {
    const std::string names[] = {
        "a/b",
        "../escape",
        "/tmp/abs",
        "..",
        ".",
        "",
        "a\\b",
        "c:d",
        "why?",
        "50%",
        "st*r",
        "<in",
        "out>",
        "q\"t",
        "pi|pe",
        "cr\rlf",
        "tab\tbed",
        "new\nline",
        std::string("nul\0byte", 8),
    };
    const std::vector<std::string> before = listDirectory(s_uploads);
    for (const std::string& name : names) {
        upload(name + " " + base64("nope") + "\n");
        EXPECT_EQ(received(), std::string("upload: invalid file name!\n", 28)) << name;
        tick();
        EXPECT_EQ(received(), "") << name;
        // What follows the bad byte stays unread; the next case starts on a clean stream.
        char scratch[256];
        while (::recv(client, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
        }
    }
    EXPECT_EQ(listDirectory(s_uploads), before);
    EXPECT_TRUE(listDirectory(s_root) == std::vector<std::string>{"uploads"});
}

TEST_F(ConsoleUploadTest, NamesThatAreNotPlainFilesCannotBeWritten) {
    const std::string outside = s_root + "/outside.txt";
    std::ofstream(outside) << "keep";
    ASSERT_EQ(::symlink(outside.c_str(), (s_uploads + "/link").c_str()), 0);
    ASSERT_EQ(::symlink((s_root + "/created-through-link").c_str(), (s_uploads + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkdir((s_uploads + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((s_uploads + "/fifo").c_str(), 0644), 0);
    for (const char* name : {"link", "dangling", "folder", "fifo"}) {
        upload(std::string(name) + " " + base64("overwritten") + "\n");
        EXPECT_EQ(received(), std::string("can't create file!\n", 20)) << name;
        // Refused before the data was read: it is all still waiting.
        char left[64] = {};
        const ssize_t n = ::recv(client, left, sizeof left, MSG_DONTWAIT);
        EXPECT_EQ(std::string(left, n > 0 ? static_cast<size_t>(n) : 0), base64("overwritten") + "\n") << name;
        tick();
        EXPECT_EQ(received(), "") << name;
    }
    EXPECT_EQ(readFile(outside), "keep");
    EXPECT_FALSE(std::ifstream(s_root + "/created-through-link").good());
    ::unlink((s_uploads + "/link").c_str());
    ::unlink((s_uploads + "/dangling").c_str());
    ::unlink((s_uploads + "/fifo").c_str());
    ::rmdir((s_uploads + "/folder").c_str());
    ::unlink(outside.c_str());
}

// A hard link at the name to a file outside the writable path: the upload replaces the name, and the file outside
// keeps its bytes whether the upload ends whole, cut or refused.
TEST_F(ConsoleUploadTest, AHardLinkAtTheNameIsReplacedNeverWrittenThrough) {
    struct Case {
        const char* name;
        std::string stream;
        bool endStream;
        const char* landed; // null: the upload is refused
    };
    // The cut stream ends the connection's sending: it comes last.
    const std::vector<Case> cases = {
        {"whole.bin", "whole.bin " + base64("uploaded") + "\n", false, "uploaded"},
        {"big.bin", "big.bin " + base64("1234567890") + "\n", false, nullptr},
        {"cut.bin", "cut.bin " + base64("abcdef") + "Z2", true, "abcdef"},
    };
    const size_t before = console->getMaxUploadBytes();
    console->setMaxUploadBytes(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string outside = s_root + "/users-" + c.name;
        const std::string users = "the user's own file, longer than any upload here";
        std::ofstream(outside, std::ios::binary) << users;
        const std::string named = s_uploads + "/" + c.name;
        ASSERT_EQ(::link(outside.c_str(), named.c_str()), 0);
        upload(c.stream, c.endStream);
        tick();
        EXPECT_EQ(readFile(outside), users);
        if (c.landed) {
            EXPECT_EQ(readFile(named), c.landed);
            struct stat status;
            ASSERT_EQ(::stat(named.c_str(), &status), 0);
            EXPECT_EQ(status.st_nlink, 1u);
        }
        EXPECT_EQ(received(), c.landed ? "" : std::string("upload: file too large!\n", 25));
        char scratch[256];
        while (::recv(client, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
        }
        ::unlink(named.c_str());
        ::unlink(outside.c_str());
    }
    console->setMaxUploadBytes(before);
}

TEST_F(ConsoleUploadTest, UploadsBeyondTheCapAreRefusedAndRemoved) {
    const size_t before = console->getMaxUploadBytes();
    EXPECT_EQ(before, size_t(64) << 20);
    console->setMaxUploadBytes(6);
    upload("fits.bin " + base64("123456") + "\n");
    EXPECT_EQ(received(), "");
    EXPECT_EQ(readFile(s_uploads + "/fits.bin"), "123456");
    upload("big.bin " + base64("1234567") + "\n");
    EXPECT_EQ(received(), std::string("upload: file too large!\n", 25));
    EXPECT_FALSE(std::ifstream(s_uploads + "/big.bin").good()) << "no partial file is left";
    console->setMaxUploadBytes(before);
    char scratch[256];
    while (::recv(client, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
    ::unlink((s_uploads + "/fits.bin").c_str());
}

// From the console's own thread the file is created on the main thread at the next tick, then streamed.
TEST_F(ConsoleUploadTest, FromAnotherThreadTheMainThreadCreatesTheFile) {
    const std::string content = "from the console thread";
    send("threaded.txt " + base64(content) + "\n");
    std::atomic<bool> done{false};
    std::thread consoleThread([&] {
        console->runCommand("upload", client, "");
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    consoleThread.join();
    EXPECT_EQ(readFile(s_uploads + "/threaded.txt"), content);
    EXPECT_EQ(received(), "");
    ::unlink((s_uploads + "/threaded.txt").c_str());
}

} // namespace
