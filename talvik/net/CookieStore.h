#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvik2d {
namespace network {

// One cookie as the cookie file stores it; expires is decimal seconds since 1970, "0" for a session cookie.
struct CookieRecord {
    std::string domain;
    bool tailMatch = false; // the cookie also goes to subdomains of domain
    std::string path;
    bool secure = false;
    std::string name;
    std::string value;
    std::string expires = "0";
};

// The HTTP client's own cookies. Not locked: the client holds its cookie-file mutex around every call.
class CookieStore {
public:
    void setFileName(const std::string& fileName) { _fileName = fileName; }
    const std::string& getFileName() const { return _fileName; }
    const std::vector<CookieRecord>& getCookies() const { return _cookies; }

    // The first live cookie that may be sent to the URL: host, path and scheme matched, expired ones skipped.
    const CookieRecord* findCookieForUrl(const std::string& url) const;
    // Every live cookie for the URL as a Cookie header value ("a=1; b=2"), longest paths first; empty when none.
    std::string cookieHeaderForUrl(const std::string& url) const;
    // Replaces the cookie with the same domain, path and name, or appends it; an expired record removes it.
    void updateOrAddCookie(const CookieRecord& record);
    // Parses one Set-Cookie value received from the URL; false when it is refused.
    bool addFromSetCookie(const std::string& headerValue, const std::string& url);
    // Writes the cookie file (Netscape format); false when the file cannot be written.
    bool writeFile() const;

    // Seconds since 1970 used for expiry checks; tests may move it.
    void setClockForTesting(int64_t now) { _fixedNow = now; }

private:
    bool isLive(const CookieRecord& record) const;
    int64_t now() const;

    std::string _fileName;
    std::vector<CookieRecord> _cookies;
    int64_t _fixedNow = 0;
};

} // namespace network
} // namespace talvik2d
