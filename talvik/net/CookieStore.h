#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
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
// Indexed by domain, path and name and by domain, so that an add or a request's lookup costs what one domain's
// cookies cost, however many the store holds; the counts are bounded as browsers bound them.
class CookieStore {
public:
    // The most cookies of one domain, and in all; past either the oldest goes (an expired one of the domain first).
    static constexpr size_t kMaxCookiesPerDomain = 180;
    static constexpr size_t kMaxCookies = 3000;
    // The longest cookie (name and value) a response may set.
    static constexpr size_t kMaxCookieBytes = 4096;
    // The longest Cookie header value a request carries: the cookies that come first (longest paths, then the
    // oldest) up to it.
    static constexpr size_t kMaxCookieHeaderBytes = 8192;

    void setFileName(const std::string& fileName) { _fileName = fileName; }
    const std::string& getFileName() const { return _fileName; }
    // Every cookie, oldest first (a replaced cookie keeps its place).
    std::vector<CookieRecord> getCookies() const;

    // The first live cookie that may be sent to the URL: host, path and scheme matched, expired ones skipped.
    const CookieRecord* findCookieForUrl(const std::string& url) const;
    // Every live cookie for the URL as a Cookie header value ("a=1; b=2"), longest paths first; empty when none.
    std::string cookieHeaderForUrl(const std::string& url) const;
    // Replaces the cookie with the same domain, path and name, or appends it; an expired record removes it.
    void updateOrAddCookie(const CookieRecord& record);
    // Parses one Set-Cookie value received from the URL; false when it is refused (a domain that is not the
    // server's own or a parent of it, a public suffix, a cookie past kMaxCookieBytes...).
    bool addFromSetCookie(const std::string& headerValue, const std::string& url);
    // Writes the cookie file (Netscape format, oldest first); false when the file cannot be written.
    bool writeFile() const;

    // Seconds since 1970 used for expiry checks; tests may move it.
    void setClockForTesting(int64_t now) { _fixedNow = now; }

private:
    bool isLive(const CookieRecord& record) const;
    int64_t now() const;
    // The live cookies for the URL, in the order a Cookie header gives them.
    std::vector<std::pair<uint64_t, const CookieRecord*>> matching(const std::string& url) const;
    void remove(uint64_t age);

    std::string _fileName;
    std::map<uint64_t, CookieRecord> _byAge;                    // by when each was first stored
    std::unordered_map<std::string, uint64_t> _byKey;           // domain, path and name
    // The cookies of one domain: each one's expiry (0: a session cookie) by age, and those that expire by when.
    struct DomainCookies {
        std::map<uint64_t, int64_t> byAge;
        std::set<std::pair<int64_t, uint64_t>> byExpiry;
        // Stores, replaces (present) or drops one cookie's entry.
        void set(uint64_t age, int64_t expires, bool present);
    };
    std::unordered_map<std::string, DomainCookies> _byDomain; // by the domain a cookie goes to (no leading dot)
    uint64_t _nextAge = 0;
    int64_t _fixedNow = 0;
};

} // namespace network
} // namespace talvik2d
