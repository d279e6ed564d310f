// XMLHttpRequest and jsb.loadRemoteImg against a misbehaving peer on 127.0.0.1 (raw_http_peer.py): what a
// script sees when a peer passes a bound, and what the process keeps afterwards (threads, descriptors,
// connections, resident memory).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "DirectorBindingsFixture.h"
#include "net/HttpClient.h"
#include "net/NetTestSupport.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"
#include "scripting/js-bindings/manual/extension/JSBExtensionManual.h"

void js_talvik2dx_extension_register(JSContext* cx, JS::Handle<JSObject*> global);

namespace talvik2d {
void js_talvik2dx_XMLHttpRequest_register(JSContext* cx, JS::Handle<JSObject*> global);
}

namespace network_peer_bounds_test {

using scripttest::ResultCase;

constexpr size_t kMiB = size_t(1) << 20;
constexpr int kDeadlineMs = 30000;
constexpr int kReleaseDeadlineMs = 20000;

class NetworkPeerBounds : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_XMLHttpRequest_register);
        core()->addRegistrationCallback(&js_talvik2dx_extension_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_extension_register_manual);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        peer = std::make_unique<nettest::PeerProcess>("raw_http_peer.py");
        ASSERT_GT(peer->port(), 0);
        JS::RootedValue base(cx(), talvik2d::std_string_to_jsval(cx(), peer->url("")));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), "base", base));
        // Each request's callbacks in order, by name.
        ASSERT_TRUE(core()->evalString(R"JS(
            var events = {}, requests = {};
            function track(name, method, path, prepare) {
                var x = new XMLHttpRequest();
                requests[name] = x;
                events[name] = [];
                x.open(method, base + path);
                ['onloadstart', 'onload', 'onerror', 'ontimeout', 'onabort', 'onloadend'].forEach(function (key) {
                    x[key] = function () { events[name].push(key.substring(2)); };
                });
                if (prepare) prepare(x);
                x.send();
                return x;
            }
            function ended(name) { var e = events[name]; return e.length > 1 && e[e.length - 1] !== 'loadstart'; }
        )JS"));
    }
    void TearDown() override {
        talvik2d::network::HttpClient::getInstance()->setMaxResponseBodySize(
            talvik2d::network::HttpClient::kDefaultMaxResponseBodySize);
        DirectorBindings::TearDown();
        peer.reset();
    }
    bool pumpUntilScript(const std::string& condition) {
        return nettest::pumpUntil([&] { return evalToString(condition) == "true"; }, kDeadlineMs);
    }
    int peerCount(const char* key) { return nettest::rawPeerCount(peer->port(), key); }

    std::unique_ptr<nettest::PeerProcess> peer;
};

// Header or trailer lines past their bound end the request in onerror and onloadend, as any failed transfer.
TEST_F(NetworkPeerBounds, HeaderAndTrailerLinesPastTheirBoundEndInOnerror) {
    ASSERT_TRUE(core()->evalString(R"JS(
        track('trailers', 'GET', '/endless-trailers');
        track('headers', 'GET', '/endless-headers');
        track('many', 'GET', '/many-headers?n=20000');
        track('fine', 'GET', '/many-headers?n=900');
    )JS"));
    ASSERT_TRUE(pumpUntilScript("['trailers', 'headers', 'many', 'fine'].every(ended)"))
        << evalToString("JSON.stringify(events)");
    const ResultCase cases[] = {
        {"events.trailers.join()", "loadstart,error,loadend"},
        {"events.headers.join()", "loadstart,error,loadend"},
        {"events.many.join()", "loadstart,error,loadend"},
        {"[requests.trailers.status, requests.trailers.readyState, requests.trailers.responseText].join()", "0,1,"},
        {"events.fine.join()", "loadstart,load,loadend"},
        {"[requests.fine.status, requests.fine.responseText].join()", "200,done"},
    };
    expectResults(cases);
}

// A request that told the script it timed out or was aborted keeps nothing: its connection closes and its
// thread and descriptors go, against a peer that would trickle its reply for a quarter of an hour.
TEST_F(NetworkPeerBounds, TimedOutAndAbortedRequestsGiveBackConnectionsAndThreads) {
    ASSERT_EQ(peerCount("open"), 0);
    const size_t threads = nettest::countThreads();
    const size_t descriptors = nettest::countOpenDescriptors();
    ASSERT_TRUE(core()->evalString(R"JS(
        var timed = [], aborted = [];
        for (var i = 0; i < 6; ++i) {
            timed.push('timed' + i);
            track('timed' + i, 'GET', '/trickle', function (x) { x.timeout = 300; });
        }
        for (var j = 0; j < 3; ++j) {
            aborted.push('aborted' + j);
            track('aborted' + j, 'GET', '/trickle');
        }
    )JS"));
    // Every request reached the peer before the aborts.
    ASSERT_TRUE(nettest::pumpUntil([&] { return peerCount("seen") == 9; }, kDeadlineMs)) << peerCount("seen");
    ASSERT_TRUE(core()->evalString("aborted.forEach(function (name) { requests[name].abort(); });"));
    ASSERT_TRUE(pumpUntilScript("timed.every(ended)")) << evalToString("JSON.stringify(events)");
    // One deadline for all three, well before the 30 s a stalled transfer would take to fail by itself.
    EXPECT_TRUE(nettest::pumpUntil(
        [&] {
            return peerCount("open") == 0 && nettest::countThreads() <= threads &&
                   nettest::countOpenDescriptors() <= descriptors;
        },
        kReleaseDeadlineMs))
        << peerCount("open") << " connections open, " << nettest::countThreads() << " threads against " << threads
        << ", " << nettest::countOpenDescriptors() << " descriptors against " << descriptors;
    // The ended transfers' answers (failures) reach no script callback.
    frames(4);
    const ResultCase cases[] = {
        {"timed.map(function (n) { return events[n].join(); }).join(' ')",
         "loadstart,timeout loadstart,timeout loadstart,timeout loadstart,timeout loadstart,timeout loadstart,timeout"},
        {"aborted.map(function (n) { return events[n].join(); }).join(' ')",
         "loadstart,abort loadstart,abort loadstart,abort"},
    };
    expectResults(cases);
}

// A gzip-encoded body is decoded as it arrives and refused as soon as it decodes past the body bound: the
// process grows by about the bound, not by what the body would become. One within the bound arrives whole.
TEST_F(NetworkPeerBounds, AnEncodedBodyIsBoundedByWhatItDecodesTo) {
    // Just past a power of two, where a buffer doubling as the body grows holds it twice.
    const size_t bound = 33 * kMiB;
    talvik2d::network::HttpClient::getInstance()->setMaxResponseBodySize(bound);
    ASSERT_TRUE(nettest::resetPeakResident());
    const size_t before = nettest::presentResident();
    ASSERT_TRUE(core()->evalString("track('bomb', 'GET', '/gzip?mb=100');"));
    ASSERT_TRUE(pumpUntilScript("ended('bomb')"));
    const size_t growth = nettest::peakResidentGrowthSince(before);
    EXPECT_EQ(evalToString("events.bomb.join()"), "loadstart,error,loadend");
    // Held in pieces, never copied on growth: the peak stays near the bound (a doubling buffer reached twice it;
    // the rest is the transfer's own and, under the sanitizers, their shadow).
    EXPECT_LT(growth, bound + 25 * kMiB) << growth / kMiB << " MiB";

    ASSERT_TRUE(
        core()->evalString("track('fits', 'GET', '/gzip?mb=8', function (x) { x.responseType = 'arraybuffer'; });"));
    ASSERT_TRUE(pumpUntilScript("ended('fits')"));
    const ResultCase cases[] = {
        {"events.fits.join()", "loadstart,load,loadend"},
        {"var b = new Uint8Array(requests.fits.response); [b.length, b[0], b[b.length - 1]].join()", "8388608,0,0"},
    };
    expectResults(cases);
}

// A gzip-wrapped remote image is unpacked only up to the remote image bound: past it the callback hears false
// and the process never held what the body would have become.
TEST_F(NetworkPeerBounds, AGzipWrappedRemoteImageIsBoundedByWhatItUnpacksTo) {
    talvik2d::network::HttpClient::getInstance()->setMaxResponseBodySize(8 * kMiB);
    ASSERT_TRUE(nettest::resetPeakResident());
    const size_t before = nettest::presentResident();
    ASSERT_TRUE(core()->evalString("var imageAnswer = 'pending';"
                                   "jsb.loadRemoteImg(base + '/gzip-file?mb=100', function (ok) {"
                                   "    imageAnswer = [ok, arguments.length].join(); });"));
    ASSERT_TRUE(pumpUntilScript("imageAnswer !== 'pending'"));
    const size_t growth = nettest::peakResidentGrowthSince(before);
    EXPECT_EQ(evalToString("imageAnswer"), "false,1");
    EXPECT_LT(growth, 48 * kMiB) << growth / kMiB << " MiB";
}

} // namespace network_peer_bounds_test
