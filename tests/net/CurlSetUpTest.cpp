// The transfer library's set-up runs on the thread that starts a worker, before the worker starts: it is not
// safe beside other threads, and a worker still inside it when the game ended crashed the process's exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/CurlTransfer.h"
#include "net/Downloader.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "net/UrlSession.h"

using namespace talvik2d;
using namespace talvik2d::network;

namespace {

// Nothing listens there: every transfer fails at once.
const char* const kNowhere = "http://127.0.0.1:1/";

class Quiet : public UrlSession::Delegate {
public:
    void didReceiveData(UrlSessionTask*, const std::vector<unsigned char>&) override {}
    void didWriteData(UrlSessionTask*, int64_t, int64_t, int64_t) override {}
    void didResumeAtOffset(UrlSessionTask*, int64_t, int64_t) override {}
    void didFinishDownloadingToFile(UrlSessionTask*, const std::string&) override {}
    void didComplete(UrlSessionTask*, int, const std::string&) override {}
};

HttpRequest* nowhere() {
    auto* request = new HttpRequest();
    request->setUrl(kNowhere);
    request->setRequestType(HttpRequest::Type::GET);
    return request;
}

// Run in a process of its own, where the set-up has not run: starts a worker, then tells whether the set-up had
// run before and whether it has run on this thread by the time the start returned. What the worker holds is never
// freed: the process ends right after, without its exit handlers.
void startAndTell(const std::function<void()>& start) {
    const bool before = CurlTransfer::globalInitThread() != std::thread::id();
    start();
    const bool here = CurlTransfer::globalInitThread() == std::this_thread::get_id();
    std::fprintf(stderr, "set-up before the start: %s; on the starting thread: %s\n", before ? "yes" : "no",
                 here ? "yes" : "no");
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(CurlSetUp, RunsOnTheThreadThatStartsAWorkerBeforeTheWorkerStarts) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Start {
        const char* name;
        std::function<void()> start;
    };
    const Start starts[] = {
        {"queued request", [] { HttpClient::getInstance()->send(nowhere()); }},
        {"immediate request", [] { HttpClient::getInstance()->sendImmediate(nowhere()); }},
        {"session task",
         [] {
             auto* session = new std::shared_ptr<UrlSession>(UrlSession::create(new Quiet));
             (*session)->dataTask(kNowhere, 5)->resume();
         }},
        {"downloader", [] { (new Downloader(DownloaderHints(), Downloader::Backend::CURL))->createDataTask(kNowhere); }},
    };
    for (const Start& s : starts) {
        EXPECT_EXIT(startAndTell(s.start), testing::ExitedWithCode(0),
                    "set-up before the start: no; on the starting thread: yes\n")
            << s.name;
    }
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
