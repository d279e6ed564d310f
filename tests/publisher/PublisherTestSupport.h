#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/linux/views/UIView.h"
#include "net/NetTestSupport.h"
#include "runtime/Value.h"

namespace testkit {
class OffscreenTarget;
}

namespace pubtest {

// The key table both sides of the tests use (64 characters, '0' to 'o').
std::string testKeyTable();

// Points the publisher's settings, secure store, user defaults and bundle (DIR/bundle) under DIR and
// forgets every shared value of an earlier test.
void resetPublisherState(const std::string& dir);

// Points the publisher's settings, secure store, user defaults and bundle at fresh places of a test.
// The bundle gets "Info.plist" and "XW.plist" from the given texts (none when empty).
class PublisherTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void writeBundleFile(const std::string& relative, const std::string& text);
    // A plist dictionary of text values.
    static std::string plistOf(const std::vector<std::pair<std::string, std::string>>& entries);
    std::string _dir;
};

// The fake channel platform (tests/publisher/peers/channel_peer.py).
class ChannelPeer {
public:
    explicit ChannelPeer(const std::vector<std::string>& tlsFiles = {});
    int port() const { return _peer.port(); }
    std::string url(const std::string& path) const { return _peer.url(path); }
    // Sets the reply of a path (a JSON text) and its fault ("" none).
    void setReply(const std::string& path, const std::string& replyJson, const std::string& fault = "",
                  const std::string& contentType = "");
    // The next recorded request (kind, path, content_type, params), or none after the timeout.
    talvik2d::Value nextRecord(int timeoutMs = 8000);
    // Settings for the API base URL of this peer (plain http to loopback).
    void useAsApi(const std::string& scheme = "http");

private:
    nettest::PeerProcess _peer;
};

// A fixture whose suite shares one channel peer: started once, so its port holds for every test.
template <class Base> class WithChannelPeer : public Base {
protected:
    static void SetUpTestSuite() { peer = new ChannelPeer(); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
    inline static ChannelPeer* peer = nullptr;
};

// The requests the peer saw, up to the first of the path (none after the time-out).
talvik2d::Value recordOf(ChannelPeer& peer, const std::string& path, int timeoutMs = 8000);
// A request parameter's text ("" when missing).
std::string param(const talvik2d::Value& record, const std::string& key);
bool hasParam(const talvik2d::Value& record, const std::string& key);

// A JSON POST to a peer on 127.0.0.1 outside the clients under test; the raw answer ("" when none).
std::string postJson(int port, const std::string& path, const std::string& body);

// The app-pay provider (tests/publisher/peers/pay_provider_peer.py).
class PayProviderPeer {
public:
    PayProviderPeer();
    int port() const { return _peer.port(); }
    // The result the next orders get; fault "garbage" answers a body that is not JSON.
    void script(const std::string& resultStatus, const std::string& memo = "", const std::string& fault = "");
    // The next order the provider took ({"order", "scheme"}), or none after the timeout.
    talvik2d::Value nextOrder(int timeoutMs = 8000);
    // Points the provider setting at this peer.
    void useAsProvider();

private:
    nettest::PeerProcess _peer;
};

// Closes every SDK window and forgets the screens' shared pieces (helper button, update prompt, adapter,
// animations and delays).
void resetScreens();

// The toasts now on a view (boxes and texts), and the text of the last one ("" when none).
std::vector<std::pair<talvik2d::Rect, std::string>> toastsOn(const talvik2d::viewkit::ViewPtr& view);
std::string lastToast(const talvik2d::viewkit::ViewPtr& view);

// The director's 480 x 320 view and its off-screen target, made on first use and kept for the rest of the run
// (ending the director would leave the HTTP client with its old scheduler), bound for drawing. Needs the
// shared GL context.
testkit::OffscreenTarget* frameTarget();

// Runs the scheduler until the predicate holds (false on time-out).
bool pump(const std::function<bool()>& done, int timeoutMs = 10000);
// A member's text ("" when missing or not a text).
std::string textAt(const talvik2d::Value& object, const std::string& key);

} // namespace pubtest
