#pragma once

#include "device/linux/ChannelAggregation.h"

namespace talvik2d {
class Director;
namespace publisher {

// The channel-aggregation package's adapter for this channel SDK: the package's sign-in opens the SDK's
// sign-in window and its result comes back as the package's notifications (the user name as the user id
// and nick name, the sign as the session token); -9 from the user centre is a sign-out.
class ChannelAdapter : public ChannelAggregation::Adapter {
public:
    static ChannelAdapter* getInstance();
    // Puts the SDK's windows on the director's frames, attaches the adapter and starts the SDK.
    static void install(Director* director);
    static void uninstall(Director* director);

    void login() override;
    void logout() override;
    void reportRole(const ChannelAggregation::RoleRecord& role) override;
    // The amount in hundredths goes as "%.2f" yuan text, the package's order id as the attach.
    void pay(const ChannelAggregation::OrderRecord& order, const ChannelAggregation::RoleRecord& role) override;

    bool windowOpen() const { return _windowOpen; }
    const std::string& nickName() const { return _nickName; }
    const std::string& identityStatus() const { return _identityStatus; }
    void reset();

private:
    bool _windowOpen = false;
    std::string _nickName, _identityStatus;
};

} // namespace publisher
} // namespace talvik2d
