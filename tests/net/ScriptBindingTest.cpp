// Script bindings of the networking classes, played by the player against the test peers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/PlayerRun.h"
#include "net/NetTestSupport.h"

namespace {

#ifdef TALVIK_PLAYER

// Runs main.js (with every "__PORT__" replaced by the port) in the player and returns what it printed.
std::string playScript(const std::string& name, std::string script, int port) {
    for (size_t at = script.find("__PORT__"); at != std::string::npos; at = script.find("__PORT__", at)) {
        script.replace(at, 8, std::to_string(port));
    }
    const std::string game = nettest::freshTempDir("script-" + name);
    std::ofstream(game + "/main.js") << script;
    return testkit::runPlayer(TALVIK_PLAYER, game,
                              std::string(testkit::kFramesUntilTheGameCloses) + " --fixed-step 0.016 --size 16x16", 60)
        .output;
}

bool has(const std::string& output, const std::string& line) { return output.find(line + "\n") != std::string::npos; }

// A sanitizer build of the player reports its own faults and leaks in its output.
bool sanitizerSpoke(const std::string& output) {
    return output.find("ERROR: AddressSanitizer") != std::string::npos ||
           output.find("ERROR: LeakSanitizer") != std::string::npos ||
           output.find("runtime error:") != std::string::npos ||
           output.find("WARNING: ThreadSanitizer") != std::string::npos;
}

TEST(ScriptWebSocketTest, EchoesTextAndBinaryAndChecksItsArguments) {
    nettest::PeerProcess peer("ws_peer.py");
    ASSERT_GT(peer.port(), 0);
    const std::string out = playScript("websocket", R"JS(
var ws = new WebSocket("ws://127.0.0.1:__PORT__/echo", ["chat"]);
log("state " + ws.readyState + " " + WebSocket.OPEN + " " + ws.URL + " [" + ws.protocol + "]");
var count = 0;
ws.onopen = function (e) {
    log("open " + e.type + " " + ws.readyState);
    ws.send("hello");
    ws.send(new Uint8Array([1, 2, 3]));
    ws.send({});
};
ws.onmessage = function (e) {
    if (typeof e.data === "string") log("text " + e.data);
    else log("binary " + e.data.byteLength + (e.data.byteLength ? " " + new Uint8Array(e.data)[2] : ""));
    if (++count === 3) {
        try { ws.send(42); } catch (err) { log("send number: " + err.message); }
        try { ws.send(); } catch (err) { log("send nothing: " + err.message); }
        try { ws.close(1); } catch (err) { log("close one: " + err.message); }
        ws.close();
    }
};
ws.onerror = function () { log("error"); };
ws.onclose = function (e) {
    log("close " + e.type);
    ws.send("dropped once closed");
    try { WebSocket.prototype.send.call({}, "x"); } catch (err) { log("no native: " + err.message); }
    close();
};
try { new WebSocket("ws://127.0.0.1:1/", {}); } catch (err) { log("ctor: " + err.message); }
try { new WebSocket(); } catch (err) { log("ctor none: " + err.message); }
)JS",
                                       peer.port());
    EXPECT_TRUE(has(out, "state 0 1 ws://127.0.0.1:" + std::to_string(peer.port()) + "/echo []")) << out;
    EXPECT_TRUE(has(out, "open open 1")) << out;
    EXPECT_TRUE(has(out, "text hello")) << out;
    EXPECT_TRUE(has(out, "binary 3 3")) << out;
    EXPECT_TRUE(has(out, "binary 0")) << out;
    EXPECT_TRUE(has(out, "send number: data type to be sent is unsupported.")) << out;
    EXPECT_TRUE(has(out, "send nothing: wrong number of arguments: 0, was expecting 1")) << out;
    EXPECT_TRUE(has(out, "close one: wrong number of arguments: 1, was expecting 0")) << out;
    EXPECT_TRUE(has(out, "close close")) << out;
    EXPECT_TRUE(has(out, "no native: Invalid Native Object")) << out;
    EXPECT_TRUE(has(out, "ctor: Object must be an array")) << out;
    EXPECT_TRUE(has(out, "ctor none: wrong number of arguments: 0, was expecting 1")) << out;
    EXPECT_EQ(out.find("error\n"), std::string::npos) << out;
    EXPECT_EQ(peer.readLine(), "handshake path=/echo protocols=chat");
    EXPECT_FALSE(sanitizerSpoke(out)) << out;
}

// An argument of the wrong kind to a network binding is told in one line naming the call and the argument (no line
// of the engine's own source before it), and thrown as a TypeError with the same words.
TEST(ScriptNetworkArgumentsTest, AnArgumentOfTheWrongKindIsToldInOneLineNamingTheCallAndTheArgument) {
    struct Case {
        const char* call;
        const char* told;
    };
    const Case cases[] = {
        {"SocketIO.connect({})",
         "js_talvik2dx_SocketIO_connect : argument 1 is not a text (a string or a number; JSON.stringify a value)"},
        {"sio.emit('move', {x: 1})",
         "js_talvik2dx_SocketIO_emit : argument 2 is not a text (a string or a number; JSON.stringify a value)"},
        {"sio.emit(null, 'x')",
         "js_talvik2dx_SocketIO_emit : argument 1 is not a text (a string or a number; JSON.stringify a value)"},
        {"sio.send([1])",
         "js_talvik2dx_SocketIO_send : argument 1 is not a text (a string or a number; JSON.stringify a value)"},
        {"sio.on(true, function () {})",
         "js_talvik2dx_SocketIO_on : argument 1 is not a text (a string or a number; JSON.stringify a value)"},
        {"sio.on('connect', 5)", "js_talvik2dx_SocketIO_on : argument 2 is not a function"},
        {"new WebSocket({})", "js_talvik2dx_extension_WebSocket_constructor : argument 1 is not a text"},
        {"new WebSocket('ws://127.0.0.1:1/', {})", "Object must be an array"},
        {"new WebSocket('ws://127.0.0.1:1/', ['chat', {}])",
         "js_talvik2dx_extension_WebSocket_constructor : argument 2 is not a protocol's name or a list of them"},
    };
    std::string script = "var sio = SocketIO.connect('http://127.0.0.1:1/');\n";
    for (const Case& c : cases)
        script +=
            std::string("try { ") + c.call + "; } catch (err) { log('caught ' + err.name + ': ' + err.message); }\n";
    // The game ends once the connection to no server has failed: the handshake is not left in flight.
    script += "sio.on('error', function () { log('refused'); close(); });\n";
    const std::string out = playScript("network-arguments", script, 0);
    EXPECT_TRUE(has(out, "refused")) << out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_TRUE(has(out, c.told)) << out;
        EXPECT_TRUE(has(out, std::string("caught TypeError: ") + c.told)) << out;
    }
    EXPECT_EQ(out.find("jsb: ERROR"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error processing arguments"), std::string::npos) << out;
    EXPECT_FALSE(sanitizerSpoke(out)) << out;
}

// The hand-written network and storage bindings' own error texts, word for word as games match them.
TEST(ScriptBindingTextsTest, EachBindingsOwnErrorTextStandsWordForWord) {
    struct Case {
        const char* call;
        const char* message;
    };
    const Case cases[] = {
        {"new WebSocket('ws://127.0.0.1:1/', {})", "Object must be an array"},
        {"new WebSocket()", "wrong number of arguments: 0, was expecting 1"},
        {"new WebSocket('ws://127.0.0.1:1/').send(42)", "data type to be sent is unsupported."},
        {"new WebSocket('ws://127.0.0.1:1/').send()", "wrong number of arguments: 0, was expecting 1"},
        {"new WebSocket('ws://127.0.0.1:1/').close(1)", "wrong number of arguments: 1, was expecting 0"},
        {"WebSocket.prototype.send.call({}, 'x')", "Invalid Native Object"},
        {"new SocketIO()", "SocketIO isn't meant to be instantiated, use SocketIO.connect() instead"},
        {"SocketIO.connect()", "JSB SocketIO.connect: Wrong number of arguments"},
        {"SocketIO.close(1)", "JSB SocketIO.close: Wrong number of arguments"},
        {"sio.emit('only')", "JSB SocketIO.emit: Wrong number of arguments"},
        {"sio.disconnect(1)", "JSB SocketIO.disconnect: Wrong number of arguments"},
        {"sio.on('connect')", "JSB SocketIO.on: Wrong number of arguments"},
        {"new XMLHttpRequest().open('GET')", "invalid call: open"},
        {"new XMLHttpRequest().responseType = 5", "Invalid response type"},
        {"sys.localStorage.setItem('k')", "Invalid number of arguments"},
        {"sys.localStorage.getItem()", "Invalid number of arguments"},
        {"sys.localStorage.clear(1)", "Invalid number of arguments"},
    };
    std::string script = "var sio = SocketIO.connect('http://127.0.0.1:1/');\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "try { " + std::string(cases[i].call) + "; log('case " + std::to_string(i) +
                  " no error'); } catch (err) { log('case " + std::to_string(i) + " ' + err.message); }\n";
    script += "sio.on('error', function () { log('refused'); close(); });\n";
    const std::string out = playScript("binding-texts", script, 0);
    EXPECT_TRUE(has(out, "refused")) << out;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(has(out, "case " + std::to_string(i) + " " + cases[i].message)) << cases[i].call << "\n" << out;
    EXPECT_FALSE(sanitizerSpoke(out)) << out;
}

// A deflate connection whose server sends some messages uncompressed: the script hears each message once, then the
// close.
TEST(ScriptWebSocketTest, UncompressedMessagesOnADeflateConnectionArriveOnce) {
    nettest::PeerProcess peer("ws_peer.py");
    ASSERT_GT(peer.port(), 0);
    const std::string out = playScript("websocket-mixed", R"JS(
var ws = new WebSocket("ws://127.0.0.1:__PORT__/mixed/Ct:one,Ut:two,Ub:three,Ft:four");
var count = 0;
ws.onmessage = function (e) {
    count++;
    log("message " + (typeof e.data === "string" ? e.data : "binary " + e.data.byteLength));
    if (count > 20) { log("without end"); close(); }
};
ws.onerror = function () { log("error"); };
ws.onclose = function () { log("close after " + count); close(); };
)JS",
                                       peer.port());
    const size_t first = out.find("message one\n");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.substr(first, out.find("close after") - first),
              "message one\nmessage two\nmessage binary 5\nmessage four\n")
        << out;
    EXPECT_TRUE(has(out, "close after 4")) << out;
    EXPECT_FALSE(has(out, "error")) << out;
    EXPECT_FALSE(sanitizerSpoke(out)) << out;
}

TEST(ScriptXMLHttpRequestTest, StatesHeadersJsonTimeoutErrorsAndReuse) {
    nettest::PeerProcess peer("http_peer.py");
    ASSERT_GT(peer.port(), 0);
    const std::string out = playScript("xhr", R"JS(
var base = "http://127.0.0.1:__PORT__";
var pending = 0;
function done() { if (--pending === 0) close(); }

pending++;
var a = new XMLHttpRequest();
log("a state " + a.readyState);
a.open("GET", base + "/status/404");
log("a opened " + a.readyState + " [" + a.responseType + "] " + a.responseXML);
a.onloadstart = function () { log("a loadstart"); };
a.onreadystatechange = function () {
    log("a readystate " + a.readyState + " " + a.status + " [" + a.statusText + "] " + a.getResponseHeader("X-STATUS") +
        " " + a.getResponseHeader("nope"));
};
a.onload = function () { log("a load " + a.responseText); };
a.onload = null;
a.onloadend = function () { log("a loadend " + (a.getAllResponseHeaders().indexOf("x-status: 404\n") >= 0)); done(); };
a.onerror = function () { log("a error"); };
a.send();

pending++;
var b = new XMLHttpRequest();
b.open("POST", base + "/echo");
b.responseType = "json";
b.setRequestHeader("X-Multi", "1");
b.setRequestHeader("X-Multi", "2");
b.onload = function () {
    var r = b.response;
    var multi = r.headers.filter(function (h) { return h[0] === "X-Multi"; });
    log("b json " + r.method + " " + r.body + " " + JSON.stringify(multi));
};
b.onloadend = done;
b.send("payload");

pending++;
var c = new XMLHttpRequest();
c.open("GET", base + "/slow?ms=3000");
c.timeout = 200;
log("c timeout " + typeof c.timeout + " " + c.timeout);
c.ontimeout = function () { log("c timeout fired " + c.readyState); done(); };
c.onload = function () { log("c load came after all"); };
c.send();

pending++;
var d = new XMLHttpRequest();
d.open("GET", "http://127.0.0.1:1/");
d.onerror = function () { log("d error " + d.status + " [" + d.statusText + "] " + d.readyState); };
d.onloadend = done;
d.send();

var e = new XMLHttpRequest();
e.open("GET", base + "/echo");
try { e.setRequestHeader("X-A", "1\r\nX-B: 2"); log("e accepted"); } catch (err) { log("e refused " + err.message); }

// A `this` that is no request: each report names its function or property.
var proto = XMLHttpRequest.prototype;
[function () { proto.open.call({}, "GET", base); },
 function () { Object.getOwnPropertyDescriptor(proto, "readyState").get.call({}); },
 function () { Object.getOwnPropertyDescriptor(proto, "timeout").set.call({}, 1); }].forEach(function (f) {
    try { f(); log("foreign accepted"); } catch (err) { log("foreign " + err.message); }
});

pending++;
var f = new XMLHttpRequest();
f.open("GET", base + "/status/200");
f.onloadend = function () {
    if (!f.again) {
        f.again = true;
        f.open("GET", base + "/status/201");
        f.send();
    } else {
        log("f second " + f.status + " [" + f.statusText + "]");
        done();
    }
};
f.send();

pending++;
var g = new XMLHttpRequest();
g.open("GET", base + "/loop");
g.onload = function () { log("g load " + g.status); };
g.onerror = function () { log("g error " + g.status + " " + g.readyState); };
g.onloadend = done;
g.send();
)JS",
                                       peer.port());
    const std::vector<std::string> expected = {
        "a state 0",
        "a opened 1 [] null",
        "a loadstart",
        "a readystate 4 404 [404 not] 404 undefined",
        "a load status 404", // setting onload to null kept the callback
        "a loadend true",
        "b json POST payload [[\"X-Multi\",\"1,2\"]]",
        "c timeout string 200",
        "c timeout fired 0",
        "d error 0 [] 1",
        "e refused XMLHttpRequest.setRequestHeader: Invalid header value: \\x0D in X-A",
        "foreign Invalid object call for function open",
        "foreign Invalid getter call for property readyState",
        "foreign Invalid setter call for property timeout",
        "f second 201 [201 created]",
        "g error 0 1", // a server redirecting forever
    };
    for (const std::string& line : expected) EXPECT_TRUE(has(out, line)) << line << "\n" << out;
    EXPECT_EQ(out.find("a error"), std::string::npos) << out;
    EXPECT_EQ(out.find("c load came"), std::string::npos) << out;
    EXPECT_EQ(out.find("foreign accepted"), std::string::npos) << out;
    EXPECT_FALSE(sanitizerSpoke(out)) << out;
}

// What a server puts in a header line reaches the script as one field: a CR inside a value makes no second
// header, a folded line continues its field, a repeated field is one value joined by ", ", an interim reply's
// fields are not the reply's; a reply of a thousand short headers loads.
// A request's timeout counts the machine's time, not the frames': answered in half its timeout, it is heard as an
// answer though the game's clock (a fixed step sped up by a time scale) ran past the timeout long before, and
// though the director was paused past the deadline while the answer waited to be delivered.
TEST(ScriptXMLHttpRequestTest, ATimeoutCountsRealTimeWhateverTheGamesClockDoes) {
    nettest::PeerProcess peer("http_peer.py");
    ASSERT_GT(peer.port(), 0);
    const std::string out = playScript("xhr-real-time", R"JS(
var base = "http://127.0.0.1:__PORT__";
var director = zq.Director.getInstance();
var gameTime = 0;
director.getScheduler().schedule(function (dt) { gameTime += dt; }, director, 0, false);
function request(path, timeout, then) {
    var x = new XMLHttpRequest();
    x.open("GET", base + path);
    x.timeout = timeout;
    x.onload = function () { then("answered " + x.status + " " + x.responseText); };
    x.ontimeout = function () { then("timed out"); };
    x.send();
}
// Each frame is 0.32 s of game time: the 2 s timeout is 7 frames of it.
director.getScheduler().setTimeScale(20);
request("/slow?ms=1000&say=scaled", 2000, function (what) {
    log("scaled: " + what + (gameTime > 2 ? " past the game's timeout" : " within the game's timeout"));
    director.getScheduler().setTimeScale(1);
    // Paused from the send until well past the deadline: the answer came at 0.3 s and is delivered after it.
    var sent = Date.now();
    request("/slow?ms=300&say=paused", 1000, function (what) { log("paused: " + what); close(); });
    director.pause();
    director.getEventDispatcher().addCustomListener("director_after_draw", function () {
        if (director.isPaused() && Date.now() - sent > 1600) director.resume();
    });
});
// Nothing answers: the timeout still comes, in real time.
request("/slow?ms=30000", 300, function (what) { log("silent: " + what); });
)JS",
                                       peer.port());
    EXPECT_TRUE(has(out, "scaled: answered 200 scaled past the game's timeout")) << out;
    EXPECT_TRUE(has(out, "paused: answered 200 paused")) << out;
    EXPECT_TRUE(has(out, "silent: timed out")) << out;
    EXPECT_FALSE(sanitizerSpoke(out)) << out;
}

TEST(ScriptXMLHttpRequestTest, ResponseHeadersReachTheScriptAsTheFieldsTheServerSent) {
    nettest::PeerProcess raw("raw_http_peer.py");
    ASSERT_GT(raw.port(), 0);
    const std::string reply = "HTTP/1.1 103 Early Hints\r\nLink: </early.css>\r\nX-Early: 1\r\n\r\n"
                              "HTTP/1.1 200 OK\r\nX-A: one\rSet-Cookie: injected=1\r\nX-Fold: first\r\n second\r\n"
                              "Link: </a.css>\r\nX-Dup: a\r\nx-dup: b\r\nContent-Length: 2\r\n\r\nok";
    std::string script = R"JS(
var base = "http://127.0.0.1:__PORT__";
var pending = 2;
function done() { if (--pending === 0) close(); }
var a = new XMLHttpRequest();
a.open("GET", base + "/reply?hex=__HEX__");
a.onload = function () {
    log("a x-a " + JSON.stringify(a.getResponseHeader("x-a")));
    log("a x-fold " + JSON.stringify(a.getResponseHeader("x-fold")));
    log("a set-cookie " + a.getResponseHeader("set-cookie"));
    log("a x-dup " + JSON.stringify(a.getResponseHeader("x-dup")));
    log("a link " + JSON.stringify(a.getResponseHeader("link")) + " early " + a.getResponseHeader("x-early"));
    log("a all " + JSON.stringify(a.getAllResponseHeaders()));
};
a.onerror = function () { log("a error"); };
a.onloadend = done;
a.send();
var b = new XMLHttpRequest();
b.open("GET", base + "/many-headers?n=1000");
b.onload = function () { log("b load " + b.status + " " + b.responseText); };
b.onerror = function () { log("b error"); };
b.onloadend = done;
b.send();
)JS";
    script.replace(script.find("__HEX__"), 7, nettest::hexOf(reply));
    const std::string out = playScript("xhr-fields", script, raw.port());
    const std::vector<std::string> expected = {
        "a x-a \"one Set-Cookie: injected=1\"",
        "a x-fold \"first second\"",
        "a set-cookie undefined",
        "a x-dup \"a, b\"",
        "a link \"</a.css>\" early undefined",
        "a all \"content-length: 2\\nlink: </a.css>\\nx-a: one Set-Cookie: injected=1\\nx-dup: a, b\\nx-fold: first "
        "second\\n\"",
        "b load 200 done",
    };
    for (const std::string& line : expected) EXPECT_TRUE(has(out, line)) << line << "\n" << out;
    EXPECT_FALSE(sanitizerSpoke(out)) << out;
}

TEST(ScriptSocketIOTest, ConnectsEmitsReceivesAndDisconnects) {
    nettest::PeerProcess peer("socketio_peer.py", {"v10"});
    ASSERT_GT(peer.port(), 0);
    const std::string out = playScript("socketio", R"JS(
try { new SocketIO(); } catch (err) { log("ctor: " + err.message); }
var sio = SocketIO.connect("http://127.0.0.1:__PORT__/");
sio.tag = "main";
sio.on("error", function (d) { log("error " + d); }).on("connect", function (d) {
    log("connect " + d + " " + this.tag);
    sio.emit("move", "x");
});
sio.on("echo", function () { log("the first echo callback (replaced)"); });
sio.on("echo", function (d) { log("echo " + d); });
// Refused at the call, leaving the echo callback in place.
try { sio.on("echo", 5); } catch (err) { log("on: " + err.name + ": " + err.message); }
sio.on("message", function (d) {
    log("message " + d);
    try { sio.disconnect(1); } catch (err) { log("disconnect one: " + err.message); }
    sio.disconnect();
    try { sio.emit("a", "b"); } catch (err) { log("after: " + err.message); }
    close();
});
sio.emit("early", "x");
)JS",
                                       peer.port());
    const std::vector<std::string> expected = {
        "ctor: SocketIO isn't meant to be instantiated, use SocketIO.connect() instead",
        "error Client not yet connected",
        "connect null main",
        "on: TypeError: js_talvik2dx_SocketIO_on : argument 2 is not a function",
        "echo \"x\"",
        "message \"x\"",
        "disconnect one: JSB SocketIO.disconnect: Wrong number of arguments",
        "after: Invalid Native Object",
    };
    for (const std::string& line : expected) EXPECT_TRUE(has(out, line)) << line << "\n" << out;
    EXPECT_EQ(out.find("the first echo callback"), std::string::npos) << out;
    EXPECT_FALSE(sanitizerSpoke(out)) << out;
}

#endif

} // namespace
