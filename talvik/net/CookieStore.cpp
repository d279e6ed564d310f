#include "net/CookieStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "device/FileUtils.h"
#include "device/linux/AtomicFile.h"
#include "net/CurlLibrary.h"
#include "net/NetUrl.h"
#include "net/PublicSuffixList.h"

namespace talvik2d {
namespace network {

static bool cookieHasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

static std::string cookieTrim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

static std::string cookieLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

static bool cookieHostIsAddress(const std::string& host) {
    return host.find(':') != std::string::npos || host.find('[') != std::string::npos ||
           std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; });
}

// The domain a cookie goes to, as the store indexes it: lower case, without the leading dot.
static std::string cookieDomainKey(const std::string& domain) {
    std::string key = cookieLower(domain);
    if (!key.empty() && key[0] == '.') key.erase(0, 1);
    return key;
}

static std::string cookieKey(const CookieRecord& record) {
    return cookieLower(record.domain) + '\n' + record.path + '\n' + record.name;
}

// RFC 6265 5.1.3: the host equals the domain, or (for a domain cookie) ends with "." + domain.
static bool cookieDomainMatches(const CookieRecord& record, const std::string& host) {
    const std::string domain = cookieDomainKey(record.domain);
    if (domain.empty()) return false;
    if (host == domain) return true;
    if (!record.tailMatch || cookieHostIsAddress(host)) return false;
    return host.size() > domain.size() + 1 && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// RFC 6265 5.1.4.
static bool cookiePathMatches(const std::string& cookiePath, const std::string& requestPath) {
    if (cookiePath == requestPath) return true;
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
    return (!cookiePath.empty() && cookiePath.back() == '/') || requestPath[cookiePath.size()] == '/';
}

static std::string cookieDefaultPath(const std::string& requestPath) {
    const size_t slash = requestPath.rfind('/');
    if (requestPath.empty() || requestPath[0] != '/' || slash == 0 || slash == std::string::npos) return "/";
    return requestPath.substr(0, slash);
}

int64_t CookieStore::now() const { return _fixedNow ? _fixedNow : static_cast<int64_t>(std::time(nullptr)); }

static int64_t cookieExpiry(const CookieRecord& record) { return std::atoll(record.expires.c_str()); }

static bool cookieLiveAt(int64_t expires, int64_t now) { return expires == 0 || expires > now; }

bool CookieStore::isLive(const CookieRecord& record) const { return cookieLiveAt(cookieExpiry(record), now()); }

static bool cookieMatchesUrl(const CookieRecord& record, const NetUrl& url) {
    if (!url.isHttp()) return false;
    if (record.secure && url.scheme != "https") return false;
    return cookieDomainMatches(record, url.host) && cookiePathMatches(record.path, url.path);
}

std::vector<CookieRecord> CookieStore::getCookies() const {
    std::vector<CookieRecord> cookies;
    cookies.reserve(_byAge.size());
    for (const auto& entry : _byAge) cookies.push_back(entry.second);
    return cookies;
}

std::vector<std::pair<uint64_t, const CookieRecord*>> CookieStore::matching(const std::string& urlText) const {
    std::vector<std::pair<uint64_t, const CookieRecord*>> found;
    const NetUrl url = NetUrl::parse(urlText);
    if (!url.isHttp() || url.host.empty()) return found;
    // The host's own domain and each parent of it: the only domains whose cookies may go to it.
    std::string domain = url.host;
    const int64_t at = now();
    for (;;) {
        auto bucket = _byDomain.find(domain);
        if (bucket != _byDomain.end()) {
            for (const auto& entry : bucket->second.byAge) {
                if (!cookieLiveAt(entry.second, at)) continue;
                const CookieRecord& record = _byAge.at(entry.first);
                if (cookieMatchesUrl(record, url)) found.emplace_back(entry.first, &record);
            }
        }
        const size_t dot = domain.find('.');
        if (dot == std::string::npos || cookieHostIsAddress(url.host)) break;
        domain.erase(0, dot + 1);
    }
    // RFC 6265 5.4: longer paths first, then the older first.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.second->path.size() != b.second->path.size()) return a.second->path.size() > b.second->path.size();
        return a.first < b.first;
    });
    return found;
}

const CookieRecord* CookieStore::findCookieForUrl(const std::string& urlText) const {
    const auto found = matching(urlText);
    const auto oldest = std::min_element(found.begin(), found.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
    return oldest == found.end() ? nullptr : oldest->second;
}

std::string CookieStore::cookieHeaderForUrl(const std::string& urlText) const {
    std::string header;
    for (const auto& entry : matching(urlText)) {
        const CookieRecord& record = *entry.second;
        const size_t length = (header.empty() ? 0 : 2) + record.name.size() + 1 + record.value.size();
        if (header.size() + length > kMaxCookieHeaderBytes) break;
        if (!header.empty()) header += "; ";
        header += record.name + "=" + record.value;
    }
    return header;
}

void CookieStore::DomainCookies::set(uint64_t age, int64_t expires, bool present) {
    auto stored = byAge.find(age);
    if (stored != byAge.end()) {
        if (stored->second) byExpiry.erase({stored->second, age});
        byAge.erase(stored);
    }
    if (!present) return;
    byAge.emplace(age, expires);
    if (expires) byExpiry.emplace(expires, age);
}

void CookieStore::remove(uint64_t age) {
    auto stored = _byAge.find(age);
    if (stored == _byAge.end()) return;
    _byKey.erase(cookieKey(stored->second));
    auto bucket = _byDomain.find(cookieDomainKey(stored->second.domain));
    if (bucket != _byDomain.end()) {
        bucket->second.set(age, 0, false);
        if (bucket->second.byAge.empty()) _byDomain.erase(bucket);
    }
    _byAge.erase(stored);
}

void CookieStore::updateOrAddCookie(const CookieRecord& record) {
    const std::string key = cookieKey(record);
    auto same = _byKey.find(key);
    const bool live = isLive(record);
    if (same != _byKey.end()) {
        // A replaced cookie keeps its place (RFC 6265 5.3 keeps its creation time).
        if (live) {
            _byAge[same->second] = record;
            _byDomain[cookieDomainKey(record.domain)].set(same->second, cookieExpiry(record), true);
        } else {
            remove(same->second);
        }
        return;
    }
    if (!live) return;
    const uint64_t age = _nextAge++;
    _byAge.emplace(age, record);
    _byKey.emplace(key, age);
    DomainCookies& domain = _byDomain[cookieDomainKey(record.domain)];
    domain.set(age, cookieExpiry(record), true);
    if (domain.byAge.size() > kMaxCookiesPerDomain) {
        // An expired cookie of the domain goes first: the one that expires first, if it has.
        const bool expired = !domain.byExpiry.empty() && !cookieLiveAt(domain.byExpiry.begin()->first, now());
        remove(expired ? domain.byExpiry.begin()->second : domain.byAge.begin()->first);
    }
    if (_byAge.size() > kMaxCookies) remove(_byAge.begin()->first);
}

bool CookieStore::addFromSetCookie(const std::string& headerValue, const std::string& urlText) {
    if (cookieHasControl(headerValue)) return false;
    const NetUrl url = NetUrl::parse(urlText);
    if (!url.isHttp() || url.host.empty()) return false;

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= headerValue.size()) {
        const size_t semicolon = headerValue.find(';', start);
        parts.push_back(
            headerValue.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
    const size_t equals = parts[0].find('=');
    if (equals == std::string::npos) return false;
    CookieRecord record;
    record.name = cookieTrim(parts[0].substr(0, equals));
    record.value = cookieTrim(parts[0].substr(equals + 1));
    if (record.name.empty() || record.name.size() + record.value.size() > kMaxCookieBytes) return false;
    record.domain = url.host;
    record.path = cookieDefaultPath(url.path);

    bool haveMaxAge = false;
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t eq = parts[i].find('=');
        const std::string key = cookieLower(cookieTrim(parts[i].substr(0, eq)));
        const std::string value = eq == std::string::npos ? std::string() : cookieTrim(parts[i].substr(eq + 1));
        if (key == "domain" && !value.empty()) {
            const std::string domain = cookieDomainKey(value);
            if (!domain.empty() && isPublicSuffix(domain)) {
                // RFC 6265 5.3: a public suffix is no domain a cookie may go to; the host itself still gets
                // the cookie, as its own.
                if (domain != url.host) return false;
                record.domain = url.host;
                record.tailMatch = false;
                continue;
            }
            CookieRecord probe;
            probe.domain = domain;
            probe.tailMatch = true;
            // A server may only set cookies for its own host or a parent of it.
            if (domain.empty() || !cookieDomainMatches(probe, url.host)) return false;
            record.domain = "." + domain;
            record.tailMatch = true;
        } else if (key == "path") {
            if (!value.empty() && value[0] == '/') record.path = value;
        } else if (key == "secure") {
            record.secure = true;
        } else if (key == "max-age" && !value.empty()) {
            const bool digits = std::all_of(value.begin() + (value[0] == '-' ? 1 : 0), value.end(), ::isdigit);
            if (!digits || value.size() > 12) continue;
            const long long seconds = std::atoll(value.c_str());
            record.expires = std::to_string(seconds <= 0 ? 1 : now() + seconds);
            haveMaxAge = true;
        } else if (key == "expires" && !haveMaxAge) {
            const time_t when = curlLibrary().getdate(value.c_str(), nullptr);
            if (when > 0)
                record.expires = std::to_string(static_cast<long long>(when));
            else if (when == 0)
                record.expires = "1";
        }
    }
    if (record.secure && url.scheme != "https") return false; // RFC 6265bis: only secure origins set them
    updateOrAddCookie(record);
    return true;
}

bool CookieStore::writeFile() const {
    std::string text = "# Netscape HTTP Cookie File\n"
                       "# https://curl.se/docs/http-cookies.html\n"
                       "# This file was generated by talvik2d-x! Edit at your own risk.\n"
                       "# Test talvik2d-x cookie write.\n"
                       "\n";
    for (const auto& entry : _byAge) {
        const CookieRecord& record = entry.second;
        text += record.domain + (record.tailMatch ? "\tTRUE\t" : "\tFALSE\t") + record.path +
                (record.secure ? "\tTRUE\t" : "\tFALSE\t") + record.expires + "\t" + record.name + "\t" + record.value +
                "\n";
    }
    // A fresh file renamed over the old one: a link at the name is replaced, never written through.
    return AtomicFile::replace(_fileName, text.data(), text.size(), 0644);
}

} // namespace network
} // namespace talvik2d
