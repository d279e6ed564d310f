// A URL as a game hands it over (XMLHttpRequest, the downloader, the assets manager, remote images, WebSocket,
// Socket.IO): every road must read it as libcurl's own URL parser reads the checked text, since that is what a
// transfer connects to. Nothing connects: only the readings are compared.
//   - a taken URL carries no control byte, space or DEL, and checking it again changes nothing;
//   - the parser takes the checked text and gives the same scheme, host, port, path and query;
//   - no user or host holds a backslash (a browser would end the host there);
//   - WebSocket and Socket.IO connect to that host and the port given or the scheme's.
#include <cstddef>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/CurlLibrary.h"
#include "net/NetUrl.h"
#include "net/RequestText.h"
#include "net/SocketIO.h"
#include "net/WebSocket.h"

using namespace talvik2d::network;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "net_url: %s\n", what);
    std::abort();
}

void expect(bool holds, const char* what) {
    if (!holds) fail(what);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string rawPart(CURLU* handle, CURLUPart part) {
    char* value = nullptr;
    if (curlLibrary().url_get(handle, part, &value, 0) != CURLUE_OK || !value) return std::string();
    std::string text(value);
    curlLibrary().free(value);
    return text;
}

// The parser's own reading of a checked text, with the flags a transfer reads CURLOPT_URL with.
void compareWithParser(const std::string& checked, const NetUrl& parts) {
    CURLU* handle = curlLibrary().url();
    expect(curlLibrary().url_set(handle, CURLUPART_URL, checked.c_str(),
                                 CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK,
           "the parser refuses a checked URL");
    expect(lower(rawPart(handle, CURLUPART_SCHEME)) == parts.scheme, "scheme differs");
    expect(lower(rawPart(handle, CURLUPART_HOST)) == parts.host, "host differs");
    const std::string port = rawPart(handle, CURLUPART_PORT);
    expect((port.empty() ? 0 : std::atoi(port.c_str())) == parts.port, "port differs");
    expect(rawPart(handle, CURLUPART_PATH) == parts.path, "path differs");
    expect(rawPart(handle, CURLUPART_QUERY) == parts.query, "query differs");
    expect(rawPart(handle, CURLUPART_USER) == parts.user, "user differs");
    curlLibrary().url_cleanup(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    RequestText checked;
    NetUrl parts;
    std::string why;
    const bool taken = RequestText::url(text, &checked, &why, &parts);
    // What the cookie store and the remote images read: the same parts, or none.
    const NetUrl parsed = NetUrl::parse(text);
    expect(parsed.host == (taken ? parts.host : std::string()), "NetUrl::parse reads another host");
    if (!taken) {
        expect(!why.empty(), "a refusal without a reason");
    } else if (!checked.empty()) {
        const std::string& out = checked.text();
        for (const unsigned char c : out) expect(c > 0x20 && c != 0x7f, "a raw control byte or space goes out");
        RequestText again;
        expect(RequestText::url(out, &again, nullptr) && again.text() == out, "checking again changes the URL");
        compareWithParser(out, parts);
        for (const std::string* part : {&parts.user, &parts.password, &parts.host})
            expect(part->find('\\') == std::string::npos, "a backslash in the user or host part");
        expect(!parts.host.empty(), "a taken URL without a host");
    }

    const bool socketScheme = taken && !checked.empty() &&
                              (parts.isHttp() || parts.scheme == "ws" || parts.scheme == "wss");
    SocketIO::Address address;
    const bool socketIO = SocketIO::readUrl(text, &address, nullptr);
    expect(!socketIO || socketScheme, "Socket.IO takes a URL the check refuses");
    if (socketIO) {
        expect(address.host == parts.host, "Socket.IO connects to another host");
        expect(address.port == parts.portOrDefault() && address.port > 0, "Socket.IO connects to another port");
        expect(address.secure == parts.isSecure(), "Socket.IO's TLS differs from the scheme's");
    }
    // One socket for every input, never connected: its reading alone is wanted (a socket made each time would
    // leave its reset listener in an autorelease pool no frame drains).
    static WebSocket* const socket = new WebSocket();
    const bool webSocket = socket->parseUrl(text, nullptr);
    expect(webSocket == socketIO, "WebSocket and Socket.IO take different URLs");
    if (webSocket) {
        expect(socket->getHost() == parts.host, "a WebSocket connects to another host");
        expect(socket->getPort() == parts.portOrDefault(), "a WebSocket connects to another port");
        expect(socket->isSecure() == parts.isSecure(), "a WebSocket's TLS differs from the scheme's");
    }
    return 0;
}
