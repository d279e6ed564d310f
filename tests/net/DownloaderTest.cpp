#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/DownloadTaskCURL.h"
#include "net/Downloader.h"
#include "net/NetworkBudget.h"
#include "net/HttpClient.h"
#include "net/NetTestSupport.h"

using namespace talvik2d::network;

namespace {

// The bytes the peer's /file/<n> and /norange/<n> routes serve.
std::string blob(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct Outcome {
    std::string id;
    std::string kind; // "data", "file" or "error"
    int code = 0;
    int internal = 0;
    std::string message;
    std::string data;
};

class DownloaderTest : public ::testing::TestWithParam<Downloader::Backend> {
protected:
    static void SetUpTestSuite() { peer = new nettest::PeerProcess("http_peer.py"); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override {
        ASSERT_GT(peer->port(), 0);
        dir = nettest::freshTempDir(std::string("downloader-") +
                                    (GetParam() == Downloader::Backend::CURL ? "curl" : "session"));
        make(DownloaderHints());
        stats("/reset");
    }
    void make(const DownloaderHints& hints) {
        downloader.reset(new Downloader(hints, GetParam()));
        downloader->onDataTaskSucceeded = [this](const DownloadTask& task, std::vector<unsigned char>& data) {
            outcomes.push_back({task.identifier, "data", 0, 0, "", std::string(data.begin(), data.end())});
        };
        downloader->onFileTaskSucceeded = [this](const DownloadTask& task) {
            outcomes.push_back({task.identifier, "file", 0, 0, "", ""});
        };
        downloader->onError = [this](const DownloadTask& task, int code, int internal, const std::string& message) {
            outcomes.push_back({task.identifier, "error", code, internal, message, ""});
        };
        downloader->onProgress = [this](const DownloadTask&, int64_t received, int64_t, int64_t) {
            if (received <= 0) ++emptyProgress;
            ++progressReports;
        };
    }
    bool waitFor(size_t count, int timeoutMs = 20000) {
        return nettest::pumpUntil([&] { return outcomes.size() >= count; }, timeoutMs);
    }
    // A value from the peer's counters (fetched with the HTTP client).
    int stats(const std::string& path, const std::string& key = "") {
        const std::string body = nettest::clientGet(peer->url(path));
        const size_t at = body.find("\"" + key + "\": ");
        return key.empty() || at == std::string::npos ? -1 : std::atoi(body.c_str() + at + key.size() + 4);
    }

    static nettest::PeerProcess* peer;
    std::string dir;
    std::unique_ptr<Downloader> downloader;
    std::vector<Outcome> outcomes;
    int emptyProgress = 0;
    int progressReports = 0;
};

nettest::PeerProcess* DownloaderTest::peer = nullptr;

// A data task's body (a remote image's) holds its size of the network budget once: the bytes held count, not
// room doubled past them.
TEST_P(DownloaderTest, ADataTaskHoldsItsBodysSizeOfTheBudgetOnce) {
    ASSERT_TRUE(nettest::pumpUntil([] { return NetworkBudget::held() == 0; }, 20000));
    NetworkBudget::resetPeak();
    downloader->createDataTask(peer->url("/file/100000"), "data");
    ASSERT_TRUE(waitFor(1));
    ASSERT_EQ(outcomes[0].data.size(), 100000u) << outcomes[0].message;
    EXPECT_LE(NetworkBudget::peak(), 100000u);
}

TEST_P(DownloaderTest, DataAndFileTasksDeliverTheirBytes) {
    downloader->createDataTask(peer->url("/file/100000"), "data");
    downloader->createFileTask(peer->url("/file/150000"), dir + "/sub/f.bin", "file");
    ASSERT_TRUE(waitFor(2));
    for (const Outcome& o : outcomes) {
        if (o.id == "data") {
            EXPECT_EQ(o.kind, "data");
            EXPECT_TRUE(o.data == blob(100000)) << o.data.size();
        } else {
            EXPECT_EQ(o.kind, "file") << o.message;
        }
    }
    EXPECT_TRUE(nettest::readFileText(dir + "/sub/f.bin") == blob(150000));
    EXPECT_FALSE(std::filesystem::exists(dir + "/sub/f.bin.tmp"));
    EXPECT_GT(progressReports, 0);
    EXPECT_EQ(emptyProgress, 0);
}

TEST_P(DownloaderTest, InvalidParametersFailInsideTheCreateCall) {
    EXPECT_EQ(downloader->createDataTask("", "a"), nullptr);
    EXPECT_EQ(downloader->createFileTask(peer->url("/file/10"), "", "b"), nullptr);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].code, -1);
    EXPECT_EQ(outcomes[0].message, "URL or is empty.");
    EXPECT_EQ(outcomes[1].message, "URL or storage path is empty.");
    downloader->onError = nullptr;
    EXPECT_EQ(downloader->createDataTask("", "c"), nullptr);
}

TEST_P(DownloaderTest, SevenTasksRunSixAtATime) {
    // Each request is held until six were open at once, and a moment longer: the seventh goes out only once one
    // of them is answered.
    for (int i = 0; i < 7; ++i)
        downloader->createDataTask(peer->url("/hold?open=6&ms=300&id=" + std::to_string(i)), std::to_string(i));
    ASSERT_TRUE(waitFor(7, 30000));
    for (const Outcome& o : outcomes) EXPECT_EQ(o.data, "held " + o.id);
    EXPECT_EQ(stats("/stats", "max"), 6);
}

TEST_P(DownloaderTest, AFileTaskResumesFromItsPartialTemporaryFile) {
    const std::string target = dir + "/resume.bin";
    writeFile(target + ".tmp", blob(200000).substr(0, 50000));
    downloader->createFileTask(peer->url("/file/200000"), target, "r");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(outcomes[0].kind, "file") << outcomes[0].message;
    EXPECT_TRUE(nettest::readFileText(target) == blob(200000));
    EXPECT_EQ(stats("/stats", "range_gets"), 1);
}

TEST_P(DownloaderTest, AServerWithoutRangesStartsOver) {
    const std::string target = dir + "/norange.bin";
    writeFile(target + ".tmp", std::string(1000, 'x'));
    downloader->createFileTask(peer->url("/norange/5000"), target, "n");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(outcomes[0].kind, "file") << outcomes[0].message;
    EXPECT_TRUE(nettest::readFileText(target) == blob(5000));
}

TEST_P(DownloaderTest, AFailureKeepsTheOldFile) {
    for (const std::string& route : {std::string("/status/404"), std::string("/half")}) {
        SCOPED_TRACE(route);
        outcomes.clear();
        const std::string target = dir + "/keep.bin";
        writeFile(target, "old");
        downloader->createFileTask(peer->url(route), target, "k");
        ASSERT_TRUE(waitFor(1));
        EXPECT_EQ(outcomes[0].kind, "error");
        EXPECT_EQ(outcomes[0].code, -3);
        EXPECT_FALSE(outcomes[0].message.empty());
        EXPECT_EQ(nettest::readFileText(target), "old");
        std::filesystem::remove(target + ".tmp");
    }
}

// The session back end's scratch files of downloads, by path.
std::vector<std::string> sessionScratchFiles() {
    std::vector<std::string> paths;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ignored))
        if (entry.path().filename().string().rfind("talvik-session-", 0) == 0) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Nothing more is reported, and no scratch file is left behind, even by a game that never runs another frame
// (the engine thread is not pumped while the files go).
TEST_P(DownloaderTest, ADownloaderDestroyedMidTransferReportsNothingMore) {
    const std::vector<std::string> before = sessionScratchFiles();
    // The peer holds both requests, and never answers them.
    const bool curl = GetParam() == Downloader::Backend::CURL;
    const std::string gate = std::string("dropped-") + (curl ? "curl" : "session");
    downloader->createDataTask(peer->url("/gate/" + gate + "-data"), "slow");
    downloader->createFileTask(peer->url("/gate/" + gate + "-file"), dir + "/slow.bin", "slowfile");
    std::vector<std::string> waiting;
    ASSERT_TRUE(nettest::pumpUntil(
        [&] {
            const std::string line = peer->readLine(5);
            if (!line.empty()) waiting.push_back(line);
            return waiting.size() == 2;
        },
        30000));
    std::sort(waiting.begin(), waiting.end());
    EXPECT_EQ(waiting, (std::vector<std::string>{"waiting " + gate + "-data", "waiting " + gate + "-file"}));
    std::vector<std::string> ours;
    for (const std::string& path : sessionScratchFiles())
        if (!std::binary_search(before.begin(), before.end(), path)) ours.push_back(path);
    // The session's download has its scratch file from before its request went out.
    EXPECT_EQ(ours.size(), curl ? 0u : 1u);
    downloader.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto anyLeft = [&] {
        return std::any_of(ours.begin(), ours.end(), [](const std::string& p) { return std::filesystem::exists(p); });
    };
    while (anyLeft() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(anyLeft()) << ours.size() << " scratch files";
    nettest::pumpUntil([] { return false; }, 2500);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/slow.bin"));
}

// An in-memory body past the hints' bound fails as it arrives, on either back end.
TEST_P(DownloaderTest, ADataTaskPastItsBoundFails) {
    DownloaderHints hints;
    hints.maxDataTaskBytes = 100000;
    make(hints);
    for (const char* route : {"/file/100001", "/stream/300000", "/file/100000"}) {
        SCOPED_TRACE(route);
        outcomes.clear();
        downloader->createDataTask(peer->url(route), "d");
        ASSERT_TRUE(waitFor(1));
        if (std::string(route) == "/file/100000") {
            EXPECT_EQ(outcomes[0].kind, "data") << outcomes[0].message;
            EXPECT_EQ(outcomes[0].data.size(), 100000u);
        } else {
            EXPECT_EQ(outcomes[0].kind, "error");
            EXPECT_EQ(outcomes[0].message, "Download larger than 100000 bytes");
        }
    }
}

// A transfer trickling two bytes a second has stalled: data task and file task fail once the stall bound has
// passed (they waited for ever below one byte a second), the file task leaving no file; a fast body under
// the same bound arrives.
TEST_P(DownloaderTest, ATricklingTransferFailsOnceItHasStalled) {
    DownloaderHints hints;
    hints.stallSeconds = 1;
    make(hints);
    const std::string target = dir + "/trickled.bin";
    downloader->createDataTask(peer->url("/trickle/600"), "d");
    downloader->createFileTask(peer->url("/trickle/600"), target, "f");
    ASSERT_TRUE(waitFor(2, 30000));
    for (const Outcome& outcome : outcomes) EXPECT_EQ(outcome.kind, "error") << outcome.id << " " << outcome.message;
    EXPECT_FALSE(std::filesystem::exists(target));
    outcomes.clear();
    downloader->createDataTask(peer->url("/file/300000"), "fast");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(outcomes[0].kind, "data") << outcomes[0].message;
    EXPECT_EQ(outcomes[0].data.size(), 300000u);
}

// Header and trailer lines count against a bound for each of the task's requests: a peer that never ends them
// (or sends tens of thousands) fails the task instead of holding it for ever (the remote image loader downloads
// this way).
TEST_P(DownloaderTest, HeaderAndTrailerLinesPastTheirBoundFailTheTask) {
    nettest::PeerProcess raw("raw_http_peer.py");
    ASSERT_GT(raw.port(), 0);
    make(DownloaderHints());
    const struct {
        const char* path;
        const char* error;
    } cases[] = {
        {"/endless-trailers", "Response header lines past 262144 bytes"},
        {"/endless-headers", "Response header lines past 262144 bytes"},
        {"/many-headers?n=20000", "Response header lines past 10000 lines"},
    };
    for (const auto& c : cases) downloader->createDataTask(raw.url(c.path), c.path);
    ASSERT_TRUE(waitFor(3, 60000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto found = std::find_if(outcomes.begin(), outcomes.end(),
                                        [&](const Outcome& o) { return o.id == c.path; });
        ASSERT_NE(found, outcomes.end());
        EXPECT_EQ(found->kind, "error");
        EXPECT_NE(found->message.find(c.error), std::string::npos) << found->message;
    }
}

// A body past its task's bound fails while it arrives, with or without a declared length: a data task holds
// none of it, a file task leaves neither the file nor its partial file.
TEST_P(DownloaderTest, BodiesPastTheirBoundFailAsTheyArrive) {
    DownloaderHints hints;
    hints.maxDataTaskBytes = 100000;
    make(hints);
    struct Case {
        const char* route;
        bool file;
        bool succeeds;
    };
    const Case cases[] = {
        {"/file/100000", false, true},    {"/file/100001", false, false}, {"/stream/100000", false, true},
        {"/stream/100001", false, false}, {"/file/100000", true, true},   {"/file/100001", true, false},
        {"/stream/300000", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + (c.file ? " to a file" : " in memory"));
        const std::string target = dir + "/bounded" + std::to_string(n++) + ".bin";
        outcomes.clear();
        if (c.file)
            downloader->createFileTask(peer->url(c.route), target, "f", 100000);
        else
            downloader->createDataTask(peer->url(c.route), "d");
        ASSERT_TRUE(waitFor(1));
        EXPECT_EQ(outcomes[0].kind, c.succeeds ? (c.file ? "file" : "data") : "error") << outcomes[0].message;
        if (!c.succeeds) {
            EXPECT_EQ(outcomes[0].message, "Download larger than 100000 bytes");
            EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
            EXPECT_FALSE(std::filesystem::exists(target));
        } else if (!c.file) {
            EXPECT_EQ(outcomes[0].data.size(), 100000u);
        }
    }
    // A file task without a bound of its own has none; one that must be empty fails at its first byte.
    const struct {
        const char* route;
        uint64_t bound;
        const char* refusal; // null: succeeds
    } files[] = {
        {"/file/150000", 0, nullptr},
        {"/file/0", Downloader::NO_BYTES, nullptr},
        {"/file/1", Downloader::NO_BYTES, "Download larger than 0 bytes"},
    };
    for (const auto& c : files) {
        SCOPED_TRACE(c.route);
        const std::string target = dir + "/bounded" + std::to_string(n++) + ".bin";
        outcomes.clear();
        downloader->createFileTask(peer->url(c.route), target, "f", c.bound);
        ASSERT_TRUE(waitFor(1));
        EXPECT_EQ(outcomes[0].kind, c.refusal ? "error" : "file") << outcomes[0].message;
        if (c.refusal) {
            EXPECT_EQ(outcomes[0].message, c.refusal);
        }
        EXPECT_EQ(std::filesystem::exists(target), !c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DownloaderTest,
                         ::testing::Values(Downloader::Backend::CURL, Downloader::Backend::URL_SESSION),
                         [](const ::testing::TestParamInfo<Downloader::Backend>& info) {
                             return info.param == Downloader::Backend::CURL ? "Curl" : "UrlSession";
                         });

// What the curl downloader's header request decides.
using CurlDownloaderTest = DownloaderTest;

TEST_P(CurlDownloaderTest, ACompleteTemporaryFileNeedsNoSecondGet) {
    const std::string target = dir + "/complete.bin";
    writeFile(target + ".tmp", blob(20000));
    downloader->createFileTask(peer->url("/file/20000"), target, "c");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(outcomes[0].kind, "file") << outcomes[0].message;
    EXPECT_TRUE(nettest::readFileText(target) == blob(20000));
    EXPECT_EQ(stats("/stats", "gets"), 0);
    EXPECT_EQ(stats("/stats", "heads"), 1);
}

// The header request and the content request are two replies, each held to the bound alone: headers of 150 KiB
// on each load.
TEST_P(CurlDownloaderTest, EachOfTheTwoRequestsHasAHeaderBoundOfItsOwn) {
    nettest::PeerProcess raw("raw_http_peer.py");
    ASSERT_GT(raw.port(), 0);
    downloader->createDataTask(raw.url("/header-hops?hops=0&kb=150"), "within");
    downloader->createDataTask(raw.url("/header-hops?hops=0&kb=260"), "past");
    ASSERT_TRUE(waitFor(2));
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.id);
        if (outcome.id == "within") {
            EXPECT_EQ(outcome.kind, "data") << outcome.message;
            EXPECT_EQ(outcome.data, "done");
        } else {
            EXPECT_EQ(outcome.kind, "error");
            EXPECT_NE(outcome.message.find("Response header lines past 262144 bytes"), std::string::npos)
                << outcome.message;
        }
    }
}

TEST_P(CurlDownloaderTest, ATemporaryFileLongerThanTheContentStartsOver) {
    const std::string target = dir + "/long.bin";
    writeFile(target + ".tmp", std::string(30000, 'z'));
    downloader->createFileTask(peer->url("/file/20000"), target, "l");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(outcomes[0].kind, "file") << outcomes[0].message;
    EXPECT_TRUE(nettest::readFileText(target) == blob(20000));
    EXPECT_EQ(stats("/stats", "range_gets"), 0);
}

TEST_P(CurlDownloaderTest, AcceptRangesCountsOnlyOnTheFinalResponse) {
    EXPECT_TRUE(DownloadTaskCURL::acceptsByteRanges("HTTP/1.1 200 OK\r\naccept-RANGES:  Bytes \r\n\r\n"));
    EXPECT_FALSE(DownloadTaskCURL::acceptsByteRanges(
        "HTTP/1.1 302 Found\r\nAccept-Ranges: bytes\r\n\r\nHTTP/1.1 200 OK\r\n\r\n"));
    EXPECT_FALSE(DownloadTaskCURL::acceptsByteRanges("HTTP/1.1 200 OK\r\nAccept-Ranges: none\r\n\r\n"));
    EXPECT_FALSE(DownloadTaskCURL::acceptsByteRanges("HTTP/1.1 200 OK\r\nX-Note: Accept-Ranges: bytes\r\n\r\n"));
}

TEST_P(CurlDownloaderTest, FilePreparationErrors) {
    downloader->createFileTask(peer->url("/slow?ms=500"), dir + "/same.bin", "first");
    downloader->createFileTask(peer->url("/file/10"), dir + "/same.bin", "second");
    downloader->createFileTask(peer->url("/file/10"), "nodirname", "third");
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(outcomes[0].id, "second");
    EXPECT_EQ(outcomes[0].code, -2);
    EXPECT_EQ(outcomes[0].message, "More than one download file task write to same file:" + dir + "/same.bin.tmp");
    EXPECT_EQ(outcomes[1].id, "third");
    EXPECT_EQ(outcomes[1].code, -1);
    EXPECT_EQ(outcomes[1].message, "Can't find dirname in storagePath.");
    EXPECT_EQ(outcomes[2].id, "first");
    EXPECT_EQ(outcomes[2].kind, "file") << outcomes[2].message;
}

// A link where the partial file goes is removed, never written through: the file the link points to keeps its
// bytes (nor are they taken as the start of the download), and the download ends as a file of its own.
TEST_P(CurlDownloaderTest, APartialFileThatIsALinkIsNeverWrittenThrough) {
    const std::string outside = dir + "/outside.bin";
    const std::string target = dir + "/linked.bin";
    writeFile(outside, "keep");
    ASSERT_EQ(::symlink(outside.c_str(), (target + ".tmp").c_str()), 0);
    downloader->createFileTask(peer->url("/file/20000"), target, "l");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(outcomes[0].kind, "file") << outcomes[0].message;
    EXPECT_TRUE(nettest::readFileText(outside) == "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_TRUE(nettest::readFileText(target) == blob(20000));
}

// The files of queued tasks are opened when their transfers start: no more are open than transfers run.
TEST_P(CurlDownloaderTest, OnlyRunningTransfersHoldTheirFiles) {
    DownloaderHints hints;
    hints.countOfMaxProcessingTasks = 4;
    make(hints);
    const std::string folder = dir + "/many/";
    auto openHere = [&] {
        int open = 0;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            open += !error && target.compare(0, folder.size(), folder) == 0;
        }
        return open;
    };
    // A listing of /proc/self/fd is no snapshot: a file closed after it was listed and another opened under a
    // later number both count. Two listings in a row agree on what stayed open.
    auto heldOpen = [&] { return std::min(openHere(), openHere()); };
    const int tasks = 150;
    for (int i = 0; i < tasks; ++i)
        downloader->createFileTask(peer->url("/file/64"), folder + std::to_string(i) + ".bin", std::to_string(i));
    int most = heldOpen();
    ASSERT_TRUE(nettest::pumpUntil([&] {
        most = std::max(most, heldOpen());
        return outcomes.size() >= static_cast<size_t>(tasks);
    }));
    EXPECT_LE(most, 4);
    for (const Outcome& o : outcomes) EXPECT_EQ(o.kind, "file") << o.message;
    EXPECT_EQ(openHere(), 0);
}

// A download that reached https never follows a redirect onto plain http.
TEST_P(CurlDownloaderTest, ARedirectNeverStepsDownFromHttps) {
    std::string ca, cert, key;
    ASSERT_TRUE(nettest::makeTestCertificates(nettest::freshTempDir("downloader-tls"), &ca, &cert, &key));
    nettest::PeerProcess tls("http_peer.py", {cert, key});
    ASSERT_GT(tls.port(), 0);
    DownloaderHints hints;
    hints.caFile = ca;
    make(hints);
    const std::string plain = peer->url("/file/100");
    downloader->createDataTask(tls.url("/redirect-to?code=307&to=" + plain, "https"), "down");
    downloader->createFileTask(tls.url("/redirect-to?code=301&to=" + plain, "https"), dir + "/down.bin", "file");
    downloader->createDataTask(tls.url("/file/100", "https"), "secure");
    ASSERT_TRUE(waitFor(3));
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.id);
        if (o.id == "secure") {
            EXPECT_EQ(o.kind, "data") << o.message;
        } else {
            EXPECT_EQ(o.kind, "error");
            EXPECT_EQ(o.message, "Refused a redirect from https to http: " + plain);
        }
    }
    EXPECT_EQ(stats("/stats", "gets"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/down.bin"));
}

INSTANTIATE_TEST_SUITE_P(Curl, CurlDownloaderTest, ::testing::Values(Downloader::Backend::CURL));

} // namespace
