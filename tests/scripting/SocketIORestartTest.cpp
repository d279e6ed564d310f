// A Socket.IO client still connecting when the game restarts (the host goes before the handshake's answer) is
// let go by its delegate: the refusal that comes after the restart leaves it held by no one.
#include "CoreModuleFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <typeinfo>

#include "app/BindingModules.h"
#include "net/SIOClient.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scripting/js-bindings/manual/objects/JSBProxy.h"

using namespace talvik2d;

namespace {

class SocketIORestart : public scripttest::GeneratedBindings {
protected:
    void registerModules() override {
        for (RegistrationCallback callback : bindingModules()) core()->addRegistrationCallback(callback);
    }
};

// A loopback port no one listens on: a handshake there is refused.
int refusedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    ::close(probe);
    return ntohs(address.sin_port);
}

TEST_F(SocketIORestart, AClientStillConnectingAtARestartIsHeldByNoOneOnceRefused) {
    const int port = refusedPort();
    ASSERT_NE(port, 0);
    network::SIOClient* client = nullptr;
    {
        // Rooted in the context the restart ends: gone before it.
        JS::RootedValue value(cx());
        const std::string connect = "SocketIO.connect('http://127.0.0.1:" + std::to_string(port) + "/')";
        ASSERT_TRUE(core()->evalString(connect.c_str(), &value));
        ASSERT_TRUE(value.isObject());
        client =
            static_cast<network::SIOClient*>(jsb_native_of_type(&value.toObject(), typeid(network::SIOClient).name()));
    }
    ASSERT_NE(client, nullptr);
    client->retain();
    // No frame has run: the handshake's refusal is handled only after the restart.
    ASSERT_TRUE(client->hasConnection());
    restartHostWithModules();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (client->hasConnection() && std::chrono::steady_clock::now() < deadline) {
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(client->hasConnection());
    // Only this test's own reference is left.
    EXPECT_EQ(client->getReferenceCount(), 1u);
    client->release();
}

} // namespace
