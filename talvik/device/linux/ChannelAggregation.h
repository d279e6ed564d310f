#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace talvik2d {

// The channel-aggregation package's stand-in: the operations, records and notifications the script bridge
// relies on. Its channel adapter (the channel SDK's screens) is not part of it; until one is attached,
// sign-in, sign-out and payments only start and are finished by whoever plays the adapter (tests, the
// shell) through the complete... calls, which post the package's notifications on the default centre.
class ChannelAggregation {
public:
    static constexpr const char* kLoginNotification = "kChagQPLoginNotification";
    static constexpr const char* kLogoutNotification = "kChagQPLogoutNotification";
    static constexpr const char* kRechargeNotification = "kChagQPNotiRecharge";

    struct RoleRecord {
        std::string serverName, roleName, serverId, roleId, balance, vipLevel, roleLevel, partyName, createTime,
            fightPower;
    };
    struct OrderRecord {
        std::string goodsId, productName, gameOrderId;
        int count = 0;
        int64_t amountFen = 0; // hundredths of a yuan
        std::string callbackUrl, extraParameters;
    };
    struct RoleReport {
        RoleRecord role;
        bool create = false;
    };
    struct Payment {
        OrderRecord order;
        RoleRecord role;
    };

    // The channel adapter: the channel SDK's screens, which finish sign-ins and sign-outs through the
    // complete... calls. Without one, whoever plays the adapter (tests, the shell) does.
    class Adapter {
    public:
        virtual ~Adapter() = default;
        virtual void login() = 0;
        virtual void logout() = 0;
        virtual void reportRole(const RoleRecord& role) = 0;
        // The payment's end comes back through completeRecharge.
        virtual void pay(const OrderRecord& order, const RoleRecord& role) = 0;
    };

    static ChannelAggregation* getInstance();
    // Not owned; none to detach. Called on the main thread, outside the package's lock.
    void setAdapter(Adapter* adapter);

    // 0 when the sign-in started.
    int login();
    void logout();
    std::string userId();
    // Configuration values by key (the shell's settings); false when the key has none.
    bool configValue(const std::string& key, std::string* value);
    void setConfiguration(const std::map<std::string, std::string>& values);
    void reportRole(const RoleRecord& role, bool create);
    // 0 when the payment started.
    int pay(const OrderRecord& order, const RoleRecord& role);

    // The adapter's side: outcomes, posted as the package's notifications (on the calling thread).
    // An empty token leaves "user_token" out.
    void completeLogin(long error, const std::string& userId, const std::string& token);
    void completeLogout(long error);
    void completeRecharge(long error, const std::string& orderId, const std::string& cpOrderId);
    // Codes the next login and pay calls return.
    void setResultCodes(int loginCode, int payCode);

    // What the package was asked, for the shell's checks and tests.
    int loginCount();
    int logoutCount();
    std::vector<RoleReport> roleReports();
    std::vector<Payment> payments();
    void reset();

private:
    std::mutex _mutex;
    Adapter* _adapter = nullptr;
    std::map<std::string, std::string> _configuration;
    std::string _userId;
    int _loginCode = 0;
    int _payCode = 0;
    int _logins = 0;
    int _logouts = 0;
    std::vector<RoleReport> _roleReports;
    std::vector<Payment> _payments;
};

} // namespace talvik2d
