#include "device/linux/ChannelAggregation.h"

#include "device/linux/NotificationCenter.h"

namespace talvik2d {

ChannelAggregation* ChannelAggregation::getInstance() {
    static ChannelAggregation* package = new ChannelAggregation();
    return package;
}

void ChannelAggregation::setAdapter(Adapter* adapter) {
    std::lock_guard<std::mutex> lock(_mutex);
    _adapter = adapter;
}

int ChannelAggregation::login() {
    Adapter* adapter = nullptr;
    int code = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_logins;
        code = _loginCode;
        adapter = _adapter;
    }
    if (code == 0 && adapter) adapter->login();
    return code;
}

void ChannelAggregation::logout() {
    Adapter* adapter = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_logouts;
        adapter = _adapter;
    }
    if (adapter) adapter->logout();
}

std::string ChannelAggregation::userId() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _userId;
}

bool ChannelAggregation::configValue(const std::string& key, std::string* value) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _configuration.find(key);
    if (it == _configuration.end()) return false;
    *value = it->second;
    return true;
}

void ChannelAggregation::setConfiguration(const std::map<std::string, std::string>& values) {
    std::lock_guard<std::mutex> lock(_mutex);
    _configuration = values;
}

void ChannelAggregation::reportRole(const RoleRecord& role, bool create) {
    Adapter* adapter = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _roleReports.push_back({role, create});
        adapter = _adapter;
    }
    if (adapter) adapter->reportRole(role);
}

int ChannelAggregation::pay(const OrderRecord& order, const RoleRecord& role) {
    Adapter* adapter = nullptr;
    int code;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _payments.push_back({order, role});
        code = _payCode;
        adapter = _adapter;
    }
    if (code == 0 && adapter) adapter->pay(order, role);
    return code;
}

void ChannelAggregation::completeLogin(long error, const std::string& userId, const std::string& token) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (error == 0) _userId = userId;
    }
    std::map<std::string, std::string> text;
    if (!token.empty()) text["user_token"] = token;
    NotificationCenter::defaultCenter()->postNotification(kLoginNotification, this, {{"error", error}}, text);
}

void ChannelAggregation::completeLogout(long error) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (error == 0) _userId.clear();
    }
    NotificationCenter::defaultCenter()->postNotification(kLogoutNotification, this, {{"error", error}});
}

void ChannelAggregation::completeRecharge(long error, const std::string& orderId, const std::string& cpOrderId) {
    NotificationCenter::defaultCenter()->postNotification(kRechargeNotification, this, {{"error", error}},
                                                          {{"orderId", orderId}, {"cpOrderId", cpOrderId}});
}

void ChannelAggregation::setResultCodes(int loginCode, int payCode) {
    std::lock_guard<std::mutex> lock(_mutex);
    _loginCode = loginCode;
    _payCode = payCode;
}

int ChannelAggregation::loginCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _logins;
}

int ChannelAggregation::logoutCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _logouts;
}

std::vector<ChannelAggregation::RoleReport> ChannelAggregation::roleReports() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _roleReports;
}

std::vector<ChannelAggregation::Payment> ChannelAggregation::payments() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _payments;
}

void ChannelAggregation::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _userId.clear();
    _loginCode = _payCode = 0;
    _logins = _logouts = 0;
    _roleReports.clear();
    _payments.clear();
}

} // namespace talvik2d
