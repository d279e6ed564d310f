// Every way a game saves, into a folder where the write cannot be done: each answers failure (a render texture's
// callback gets an empty path), leaves no file at the name, and tells the file and the cause in one line.
#include <fcntl.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DirectorBindingsFixture.h"
#include "app/OffscreenGLView.h"
#include "device/FileUtils.h"
#include "device/linux/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

// Standard output into a pipe while body runs: a file would itself be refused under the full disk's limit.
std::string outputOf(const std::function<void()>& body) {
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) return "<no pipe>";
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    body();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char chunk[4096];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(got));
    close(fds[0]);
    return text;
}

std::vector<std::string> linesNaming(const std::string& text, const std::string& path) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(path) != std::string::npos) found.push_back(line);
    return found;
}

enum class Refusal { FullDisk, ReadOnlyFolder, MissingFolder, FolderAtTheName };

// Holds the refusal for the write: a file-size limit of 0 stands for a full disk; as root a folder's mode binds
// nobody, so this thread's file-system user becomes nobody's (setfsuid drops root's override of modes for this
// thread alone, where the saves are written).
class Refused {
public:
    explicit Refused(Refusal refusal) : _refusal(refusal) {
        if (refusal == Refusal::FullDisk) {
            _oldSignal = signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &_oldLimit);
            rlimit none = _oldLimit;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &none);
        } else if (refusal == Refusal::ReadOnlyFolder && geteuid() == 0) {
            setfsuid(65534);
        }
    }
    ~Refused() {
        if (_refusal == Refusal::FullDisk) {
            setrlimit(RLIMIT_FSIZE, &_oldLimit);
            signal(SIGXFSZ, _oldSignal);
        } else if (_refusal == Refusal::ReadOnlyFolder && geteuid() == 0) {
            setfsuid(0);
        }
    }

private:
    Refusal _refusal;
    rlimit _oldLimit{};
    sighandler_t _oldSignal = SIG_DFL;
};

class FailedSaves : public scripttest::DirectorBindings {
protected:
    void TearDown() override {
        talvik2d::UserDefaults::standard()->setFilePath("");
        if (!previousWritable.empty()) talvik2d::FileUtils::getInstance()->setWritablePath(previousWritable);
        scripttest::DirectorBindings::TearDown();
    }
    std::string previousWritable;
};

TEST_F(FailedSaves, EveryWriterReportsTheWriteItDidNotDo) {
    previousWritable = talvik2d::FileUtils::getInstance()->getWritablePath();
    // A texture of noise: its file is bigger than any limit of a few bytes.
    ASSERT_TRUE(core()->evalString(
        "var rt = zq.RenderTexture.create(16, 16); rt.retain(); rt.begin();"
        "for (var i = 0; i < 16; i++) { var l = zq.LayerColor.create({r: i * 15, g: 255 - i * 9, b: i * 40 % 256, a: 255},"
        " 1, 16); l.setPosition(i, 0); l.visit(); }"
        "rt.end();"));
    frames(1);
    ASSERT_TRUE(core()->evalString("var big = new Array(2049).join('ab'); var bytes = new Uint8Array(4096);"));
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0x7f);

    struct Writer {
        const char* name;
        const char* file;
        // Saves to the full path; whether it answered success.
        std::function<bool(const std::string&)> save;
    };
    const std::vector<Writer> writers = {
        {"render texture", "shot.png",
         [&](const std::string& full) {
             // Named under the writable path, written with the next frame; the callback's path is the answer.
             talvik2d::FileUtils::getInstance()->setWritablePath(path("saves/"));
             const std::string name = full.substr(path("saves/").size());
             const std::string save =
                 "var answered = 'none'; rt.saveToFile('" + name + "', 1, true, function (t, p) { answered = p; });";
             EXPECT_TRUE(core()->evalString(save.c_str()));
             frames(1);
             return evalToString("answered") != "";
         }},
        {"image", "picture.jpg",
         [&](const std::string& full) { return evalToBool("rt.newImage().saveToFile('" + full + "', true)"); }},
        {"writeStringToFile", "text.txt",
         [&](const std::string& full) {
             return evalToBool("zq.FileUtils.getInstance().writeStringToFile(big, '" + full + "')");
         }},
        {"writeDataToFile", "data.bin",
         [&](const std::string& full) {
             return evalToBool("zq.FileUtils.getInstance().writeDataToFile(bytes, '" + full + "')");
         }},
        {"writeToFile", "map.plist",
         [&](const std::string& full) {
             return evalToBool("zq.FileUtils.getInstance().writeToFile({score: big}, '" + full + "')");
         }},
        {"writeValueMapToFile", "values.plist",
         [&](const std::string& full) {
             return evalToBool("zq.FileUtils.getInstance().writeValueMapToFile({score: big}, '" + full + "')");
         }},
        {"writeValueVectorToFile", "list.plist",
         [&](const std::string& full) {
             return evalToBool("zq.FileUtils.getInstance().writeValueVectorToFile([big, 1], '" + full + "')");
         }},
        {"user defaults", "UserDefaults.txt",
         [&](const std::string& full) {
             talvik2d::UserDefaults::standard()->setFilePath(full);
             return talvik2d::UserDefaults::standard()->setString("volume", std::string(4096, 'v'));
         }},
        {"screenshot", "frame.png",
         [&](const std::string& full) { return talvik2d::OffscreenGLView::savePixels(pixels, 16, 16, full); }},
    };
    struct Condition {
        const char* name;
        Refusal refusal;
    };
    const Condition conditions[] = {
        {"full disk", Refusal::FullDisk},
        {"read-only folder", Refusal::ReadOnlyFolder},
        {"missing folder", Refusal::MissingFolder},
        {"folder at the name", Refusal::FolderAtTheName},
    };
    // Nobody must reach the folders to find them read-only rather than out of reach.
    ASSERT_EQ(chmod(path("").c_str(), 0755), 0);
    for (const Condition& condition : conditions) {
        for (const Writer& writer : writers) {
            SCOPED_TRACE(std::string(condition.name) + ", " + writer.name);
            std::error_code ignored;
            fs::remove_all(path("saves"), ignored);
            ASSERT_TRUE(fs::create_directories(path("saves")));
            std::string full = path("saves/") + writer.file;
            if (condition.refusal == Refusal::MissingFolder) full = path("saves/not-made/") + writer.file;
            if (condition.refusal == Refusal::FolderAtTheName) {
                ASSERT_TRUE(fs::create_directory(full));
            }
            if (condition.refusal == Refusal::ReadOnlyFolder) {
                ASSERT_EQ(chmod(path("saves").c_str(), 0555), 0);
            }
            bool answered = true;
            const std::string output = outputOf([&] {
                Refused refused(condition.refusal);
                answered = writer.save(full);
            });
            chmod(path("saves").c_str(), 0755);
            EXPECT_FALSE(answered) << "a save that was not written answered success";
            EXPECT_FALSE(fs::is_regular_file(full));
            const std::vector<std::string> told = linesNaming(output, full);
            EXPECT_EQ(told.size(), 1u) << output;
            // The line gives a cause after the file's name.
            if (told.size() == 1) {
                EXPECT_GT(told[0].size(), told[0].find(full) + full.size() + 2) << told[0];
            }
            // Nothing but what the case put there: no fresh file was left behind.
            size_t entries = 0;
            for (auto it = fs::directory_iterator(path("saves"), ignored); it != fs::directory_iterator(); ++it)
                ++entries;
            EXPECT_EQ(entries, condition.refusal == Refusal::FolderAtTheName ? 1u : 0u);
        }
    }
    // The same writers into a folder that takes them all answer success and leave their files.
    fs::remove_all(path("saves"));
    ASSERT_TRUE(fs::create_directories(path("saves")));
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const std::string full = path("saves/") + writer.file;
        EXPECT_TRUE(writer.save(full));
        EXPECT_TRUE(fs::is_regular_file(full));
    }
    ASSERT_TRUE(core()->evalString("rt.release();"));
}

// A render texture that was never made has nothing to save: the callback still comes, with no path.
TEST_F(FailedSaves, ATextureNeverMadeSavesNothing) {
    previousWritable = talvik2d::FileUtils::getInstance()->getWritablePath();
    talvik2d::FileUtils::getInstance()->setWritablePath(path(""));
    const std::string output = outputOf([&] {
        ASSERT_TRUE(core()->evalString("var answered = 'none'; var bare = new zq.RenderTexture();"
                                       "bare.saveToFile('bare.png', 1, true, function (t, p) { answered = p; });"));
        frames(1);
    });
    EXPECT_EQ(evalToString("answered"), "");
    EXPECT_FALSE(fs::exists(path("bare.png")));
    EXPECT_EQ(linesNaming(output, path("bare.png")).size(), 1u) << output;
}

} // namespace
