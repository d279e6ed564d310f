// What a script hands to a request arrives as a browser would send it, or the call fails: a control byte, a
// line break or a NUL never adds a header line or cuts a request, over every road a game has to a server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/PlayerRun.h"
#include "net/NetTestSupport.h"
#include "net/RequestText.h"

namespace {

using talvik2d::network::RequestText;

std::string unhex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The bad bytes, as the script writes them (char codes) and as a URL's path carries them.
struct BadByte {
    const char* name;
    std::vector<int> codes;
    const char* encoded;
    bool fieldValue; // a header's value may hold it
};
const std::vector<BadByte> kBadBytes = {
    {"CR", {13}, "%0D", false},   {"LF", {10}, "%0A", false},   {"CRLF", {13, 10}, "%0D%0A", false},
    {"NUL", {0}, "%00", false},   {"SOH", {1}, "%01", false},   {"US", {31}, "%1F", false},
    {"DEL", {127}, "%7F", false}, {"space", {32}, "%20", true}, {"tab", {9}, "%09", true},
};

TEST(RequestTextTest, UrlsAreEncodedAsABrowserWritesThemAndTheirHostPartIsChecked) {
    struct Case {
        std::string url;
        bool taken;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {"http://h/a b?q=1 2#f g", true, "http://h/a%20b?q=1%202#f%20g"},
        {std::string("http://h/a\r\nX: 1", 16), true, "http://h/a%0D%0AX:%201"},
        {std::string("http://h/a\0b", 12), true, "http://h/a%00b"},
        {"http://h/\x7f\x01\"<>`{}", true, "http://h/%7F%01%22%3C%3E%60%7B%7D"},
        {"http://h/caf\xc3\xa9?%41", true, "http://h/caf%C3%A9?%41"}, // what was encoded stays as it was
        {"ws://h:1/?x=[a]|b", true, "ws://h:1/?x=[a]|b"},
        {"http://h\r\n:1/", false, ""},
        {std::string("http://h\0.evil/", 15), false, ""},
        {"http://h h/", false, ""},
        {"http://", false, ""},
        {"http:///path", true, "http:///path"}, // the host "path", for a browser and libcurl alike
        {"res/a b.json", true, "res/a%20b.json"}, // a relative reference is all path
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nettest::hexOf(c.url));
        RequestText out;
        std::string why;
        EXPECT_EQ(RequestText::url(c.url, &out, &why), c.taken) << why;
        if (c.taken) {
            EXPECT_EQ(out.text(), c.sent);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    for (const BadByte& bad : kBadBytes) {
        std::string text = "X-A";
        for (int code : bad.codes) text += static_cast<char>(code);
        RequestText line;
        EXPECT_FALSE(RequestText::headerLine(text, "v", &line, nullptr)) << bad.name;
        EXPECT_FALSE(RequestText::token(text, &line, nullptr)) << bad.name;
        EXPECT_EQ(RequestText::headerLine("X-A", "v" + text.substr(3), &line, nullptr), bad.fieldValue) << bad.name;
    }
}

#ifdef TALVIK_PLAYER

// Each road, once per bad byte: the script logs "<road> <case> threw <message>" for a call that failed and
// "done" once every request it made has ended; what arrived the peer printed.
const char* const kRoads = R"JS(
var base = "http://127.0.0.1:__PORT__", wsBase = "ws://127.0.0.1:__PORT__";
var bytes = __BYTES__;
var pending = 0;
function finish() { if (--pending === 0) { log("done"); close(); } }
function attempt(road, i, call) {
    try { call(); } catch (e) { log(road + " " + i + " threw " + e.message); }
}
bytes.forEach(function (codes, i) {
    var b = String.fromCharCode.apply(null, codes);
    var inject = b + "X-Injected: 1";
    attempt("xhr-url", i, function () {
        var x = new XMLHttpRequest();
        x.open("GET", base + "/x" + i + "a" + inject);
        x.onloadend = finish;
        x.send(); pending++;
    });
    attempt("xhr-host", i, function () { new XMLHttpRequest().open("GET", "http://127.0.0.1" + b + ":__PORT__/h"); });
    attempt("xhr-method", i, function () { new XMLHttpRequest().open("GE" + b + "T", base + "/m" + i); });
    attempt("xhr-name", i, function () {
        var x = new XMLHttpRequest(); x.open("GET", base + "/n"); x.setRequestHeader("X-A" + b + "B", "v");
    });
    attempt("xhr-value", i, function () {
        var x = new XMLHttpRequest();
        x.open("GET", base + "/v" + i);
        x.setRequestHeader("X-A", "v" + inject);
        x.onloadend = finish;
        x.send(); pending++;
    });
    attempt("ws-url", i, function () {
        var ws = new WebSocket(wsBase + "/w" + i + "a" + inject);
        pending++;
        ws.onopen = function () { ws.close(); };
        ws.onclose = finish;
    });
    attempt("ws-host", i, function () { new WebSocket("ws://127.0.0.1" + b + ":__PORT__/"); });
    attempt("ws-protocol", i, function () { new WebSocket(wsBase + "/p", "p" + b + "q"); });
    attempt("ws-protocols", i, function () { new WebSocket(wsBase + "/p", ["ok", "p" + b + "q"]); });
    attempt("sio-host", i, function () { SocketIO.connect("http://127.0.0.1" + b + ":__PORT__/"); });
    attempt("image", i, function () {
        jsb.loadRemoteImg(base + "/r" + i + "a" + inject, function () { finish(); });
        pending++;
    });
});
// Socket.IO, one connection a case: a namespace and query holding each byte.
var at = 0;
function nextSocket() {
    if (at === bytes.length) { finish(); return; }
    var i = at++, b = String.fromCharCode.apply(null, bytes[i]);
    var sio = SocketIO.connect(base + "/n" + i + "s" + b + "x?token=t" + b + "u");
    sio.on("connect", function () { sio.disconnect(); nextSocket(); });
    sio.on("error", function (e) { log("sio " + i + " error " + e); nextSocket(); });
}
pending++;
nextSocket();
)JS";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(RequestBytesTest, EveryBadByteOverEveryRoadIsEncodedOrRefusedAndNothingArrivesCutOrInjected) {
    nettest::PeerProcess peer("request_bytes_peer.py");
    ASSERT_GT(peer.port(), 0);
    std::string codes = "[";
    for (const BadByte& bad : kBadBytes) {
        codes += "[";
        for (int code : bad.codes) codes += std::to_string(code) + ",";
        codes.back() = ']';
        codes += ",";
    }
    codes.back() = ']';
    std::string script = replaced(replaced(kRoads, "__PORT__", std::to_string(peer.port())), "__BYTES__", codes);
    const std::string game = nettest::freshTempDir("request-bytes");
    std::ofstream(game + "/main.js") << script;
    const std::string out =
        testkit::runPlayer(TALVIK_PLAYER, game, std::string(testkit::kFramesUntilTheGameCloses) + " --size 16x16", 90)
            .output;
    ASSERT_NE(out.find("done\n"), std::string::npos) << out;
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        EXPECT_EQ(out.find(report), std::string::npos) << out;

    std::vector<std::string> heads;
    std::set<std::string> requestLines, frames;
    for (std::string line = peer.readLine(2000); !line.empty(); line = peer.readLine(1000)) {
        if (line.rfind("frame ", 0) == 0) frames.insert(unhex(line.substr(6)));
        if (line.rfind("head ", 0) != 0) continue;
        heads.push_back(unhex(line.substr(5)));
    }
    for (const std::string& head : heads) {
        SCOPED_TRACE(nettest::hexOf(head));
        // Lines end in CR LF and hold no other CR, LF or NUL; the request line keeps its version; no line was
        // made of a script's text.
        ASSERT_GE(head.size(), 4u);
        const std::string body = head.substr(0, head.size() - 4);
        std::vector<std::string> lines;
        for (size_t from = 0;;) {
            const size_t end = body.find("\r\n", from);
            lines.push_back(body.substr(from, end == std::string::npos ? std::string::npos : end - from));
            if (end == std::string::npos) break;
            from = end + 2;
        }
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
            std::string lower = line;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_NE(lower.rfind("x-injected", 0), 0u) << line;
        }
        EXPECT_EQ(lines[0].substr(lines[0].size() - 9), " HTTP/1.1");
        requestLines.insert(lines[0]);
    }
    for (size_t i = 0; i < kBadBytes.size(); ++i) {
        const BadByte& bad = kBadBytes[i];
        SCOPED_TRACE(bad.name);
        const std::string n = std::to_string(i), enc = bad.encoded, injected = enc + "X-Injected:%201";
        for (const char* road : {"x", "w", "r"}) {
            const std::string wanted = "GET /" + std::string(road) + n + "a" + injected + " HTTP/1.1";
            EXPECT_EQ(requestLines.count(wanted), 1u) << wanted;
        }
        EXPECT_EQ(requestLines.count("GET /socket.io/1/?EIO=2&transport=polling&b64=true&token=t" + enc + "u HTTP/1.1"),
                  1u);
        EXPECT_EQ(requestLines.count("GET /socket.io/1/websocket/sid09?token=t" + enc + "u HTTP/1.1"), 1u);
        EXPECT_EQ(frames.count("1::/n" + n + "s" + enc + "x:"), 1u) << testing::PrintToString(frames);
        // Refused where a request cannot carry the byte at all; a header's value takes a space or a tab.
        for (const char* road :
             {"xhr-host", "xhr-method", "xhr-name", "ws-host", "ws-protocol", "ws-protocols", "sio-host"})
            EXPECT_NE(out.find(std::string(road) + " " + n + " threw "), std::string::npos) << road << "\n" << out;
        EXPECT_EQ(out.find("xhr-value " + n + " threw ") == std::string::npos, bad.fieldValue) << out;
        EXPECT_EQ(out.find("xhr-url " + n + " threw "), std::string::npos) << out;
        EXPECT_EQ(out.find("ws-url " + n + " threw "), std::string::npos) << out;
        EXPECT_EQ(out.find("sio " + n + " error"), std::string::npos) << out;
    }
    // The heads of the value case: the accepted ones arrive whole in one line.
    for (size_t i = 0; i < kBadBytes.size(); ++i) {
        if (!kBadBytes[i].fieldValue) continue;
        std::string value = "X-A: v";
        for (int code : kBadBytes[i].codes) value += static_cast<char>(code);
        value += "X-Injected: 1\r\n";
        const bool found = std::any_of(heads.begin(), heads.end(), [&](const std::string& head) {
            return head.rfind("GET /v" + std::to_string(i) + " ", 0) == 0 && head.find(value) != std::string::npos;
        });
        EXPECT_TRUE(found) << kBadBytes[i].name;
    }
}

#endif

} // namespace

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(TALVIK_FIXTURES_DIR) / ".." / "..";

// Every C++ source of the engine, its extensions and the application, with its text.
std::vector<std::pair<std::string, std::string>> engineSources() {
    std::vector<std::pair<std::string, std::string>> sources;
    for (const char* top : {"talvik", "extensions", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".mm")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            sources.emplace_back(fs::relative(entry.path(), kSourceRoot).string(), text.str());
        }
    }
    return sources;
}

// The statement (up to its ";") that starts at `at`'s line.
std::string statementAt(const std::string& text, size_t at) {
    const size_t start = text.rfind('\n', at) + 1;
    return text.substr(start, text.find(';', at) - start);
}

// Every place that hands a request's bytes to libcurl (the URL, a header line, the method, the cookie) or to
// libwebsockets (the connection's address, path, host, origin and protocols) hands it a RequestText, the only
// text that passed the check, or a literal of the engine's own: found from the sources, not from a list.
TEST(RequestBytesTest, EveryPlaceThatHandsRequestBytesToALibraryHandsItCheckedText) {
    const std::regex curl(R"(CURLOPT_(URL|CUSTOMREQUEST|COOKIE|USERAGENT|REFERER|USERPWD|PROXY)\b|slist_append\s*\()");
    const std::regex lwsField(R"(\.(address|path|host|origin|protocol)\s*=[^=])");
    const std::regex allowed(R"(checkedCString\(\)|,\s*"[A-Z]+"\s*\)|,\s*nullptr\s*\))");
    size_t places = 0, lwsPlaces = 0;
    for (const auto& [name, text] : engineSources()) {
        if (name.find("CurlLibrary") != std::string::npos) continue; // the table of the library's functions
        const bool connectsWebSockets = text.find("lws_client_connect_info") != std::string::npos;
        size_t line = 0;
        while (line < text.size()) {
            const size_t next = std::min(text.size(), text.find('\n', line));
            const std::string one = text.substr(line, next - line);
            const size_t first = one.find_first_not_of(' ');
            const bool comment = first != std::string::npos && one.compare(first, 2, "//") == 0;
            const bool isCurl = !comment && std::regex_search(one, curl);
            const bool isLws = !comment && connectsWebSockets && one.find("connect.") != std::string::npos &&
                               std::regex_search(one, lwsField);
            if (isCurl || isLws) {
                ++places;
                lwsPlaces += isLws;
                const std::string statement = statementAt(text, line);
                EXPECT_TRUE(std::regex_search(statement, allowed)) << name << ": " << statement;
            }
            line = next + 1;
        }
    }
    EXPECT_GE(places, 8u);    // the URL, the header lines, the methods, the cookie, the socket's fields
    EXPECT_GE(lwsPlaces, 4u); // path, host, origin, protocol (and the address)
}

} // namespace
