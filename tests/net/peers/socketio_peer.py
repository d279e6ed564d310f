"""Socket.IO peer of the network tests on 127.0.0.1, speaking the older ("v09") or the 1.x ("v10")
generation; prints its port on the first line, then "recv <frame>" for every frame it receives.

Older: handshake "sid09:1:10:websocket"; "1::" on open; confirms joins; echoes events as "echo" and
messages; the event "bye" makes it send a disconnect for the endpoint.
1.x: handshake with pingInterval 1000; "40" after the upgrade "5"; confirms joins; echoes events as "echo";
the event "pingme" makes it send "2data" and "3probe"; the event "bye" makes it send "41" + endpoint.
Both: the transport agrees on per-message deflate when offered (it prints "deflate=<window bits>", 0 when not
agreed) and compresses what it sends, except after the event "plain": the echo of its arguments goes
uncompressed (RFC 7692 allows it), then an "echo" of "after" compressed, then the transport closes; and after
the event "raw" with the argument "<hex> close" or "<hex> hold": the bytes <hex> as they are on the transport, then
its close or nothing more.
"mute": the 1.x handshake, then a transport that never answers its upgrade.
"reply <status> <hex>": the handshake is answered with that status and the bytes <hex> as its body; a transport
request prints "transport <path>" and "header <name>: <value>" for each of its X- headers, and goes on as "v10"
when the body is a 1.x reply and as "v09" otherwise.
"need <v09|v10> <key=value>": that generation, but the handshake and the transport are refused (403) unless their
query holds key=value.
"flood <count>": 1.x; the event "flood" makes it write 42["ev",1] <count> times as fast as the transport takes
it, then print "flooded <frames written>" (fewer when the client went first).
"v10" answers the event "hello" with the argument '{"name": ...}' (a JSON text) with the event "welcome" and the
object {"you": <that value>, "players": 2}; it also takes the event "big" with the argument "<size>,<count>": it writes count events 42["ev","aaa..."] of size
letters "a" each, uncompressed, as fast as the transport takes them.
Exits when stdin closes or after 60 s.
Usage: socketio_peer.py v09|v10|mute [certfile keyfile] | reply <status> <hex> [certfile keyfile] | flood <count> |
       need <v09|v10> <key=value>
"""
import asyncio
import json
import sys

from aiohttp import WSMsgType, web

from peer_lifetime import serve

MODE = sys.argv[1] if len(sys.argv) > 1 else "v10"
MAX_FRAMES = 2000
REPLY_STATUS, REPLY_BODY, TLS = 200, b"", sys.argv[2:4]
FLOOD = 0
NEED = None
if MODE == "need":
    MODE, NEED, TLS = sys.argv[2], sys.argv[3], ()
if MODE == "reply":
    REPLY_STATUS, REPLY_BODY, TLS = int(sys.argv[2]), bytes.fromhex(sys.argv[3]), sys.argv[4:6]
    PROTOCOL = "v10" if REPLY_BODY.endswith(b"}") else "v09"
elif MODE == "flood":
    FLOOD, TLS = int(sys.argv[2]), ()


def refused(request):
    key, _, value = NEED.partition("=") if NEED else ("", "", "")
    return NEED is not None and request.query.get(key) != value


async def handshake(request):
    print("handshake %s" % request.path_qs, flush=True)
    if refused(request):
        return web.Response(status=403, text="no token")
    if MODE == "reply":
        return web.Response(status=REPLY_STATUS, body=REPLY_BODY)
    if MODE == "v09":
        return web.Response(text="sid09:1:10:websocket")
    body = json.dumps({"sid": "sid10", "upgrades": ["websocket"], "pingInterval": 1000, "pingTimeout": 60000},
                      separators=(",", ":"))
    return web.Response(text="%d:0%s" % (len(body) + 1, body))


def split_v10(frame):
    # "42/chat,[...]" -> ("/chat", "[...]")
    rest = frame[2:]
    if rest.startswith("/"):
        ns, _, rest = rest.partition(",") if "," in rest else (rest, "", "")
        return ns, rest
    return "/", rest


async def send_plain(ws, text):
    """Sends one message uncompressed on a connection that agreed on deflate."""
    writer = ws._writer
    agreed, writer.compress = writer.compress, 0
    try:
        await ws.send_str(text)
    finally:
        writer.compress = agreed


async def plain_then_close(ws, echo, after):
    await send_plain(ws, echo)
    await ws.send_str(after)
    await ws.close()


async def raw_then(request, ws, arg):
    hexbytes, _, then = arg.partition(" ")
    request.transport.write(bytes.fromhex(hexbytes))
    if then == "close":
        await ws.close()
        return True
    return False


async def flood(request):
    """Writes FLOOD frames of 42["ev",1] in large writes, never more than 1 MiB waiting in the peer."""
    frame = b"\x81\x0a" + b'42["ev",1]'
    transport = request.transport
    written = 0
    while written < FLOOD and not transport.is_closing():
        n = min(20000, FLOOD - written)
        transport.write(frame * n)
        written += n
        while transport.get_write_buffer_size() > 1 << 20 and not transport.is_closing():
            await asyncio.sleep(0.001)
    print("flooded %d" % written, flush=True)


async def big(request, size, count):
    payload = b'42["ev","' + b"a" * size + b'"]'
    head = b"\x81\x7f" + len(payload).to_bytes(8, "big")
    def open():
        return request.transport is not None and not request.transport.is_closing()

    for _ in range(count):
        if not open():
            break
        request.transport.write(head + payload)
        while open() and request.transport.get_write_buffer_size() > 1 << 20:
            await asyncio.sleep(0.001)


async def websocket(request):
    print("transport %s" % request.path_qs, flush=True)
    if refused(request):
        return web.Response(status=403, text="no token")
    mode = MODE
    if MODE == "reply":
        for name, value in request.headers.items():
            if name.lower().startswith("x-"):
                print("header %s: %s" % (name, value), flush=True)
        mode = PROTOCOL
    if MODE == "mute":
        await asyncio.sleep(3600)
    ws = web.WebSocketResponse(compress=not FLOOD)
    await ws.prepare(request)
    print("deflate=%d" % ws.compress, flush=True)
    if mode == "v09":
        await ws.send_str("1::")
    count = 0
    async for msg in ws:
        if msg.type != WSMsgType.TEXT:
            continue
        count += 1
        if count > MAX_FRAMES:
            break
        frame = msg.data
        print("recv %s" % frame, flush=True)
        if mode == "v09":
            parts = frame.split(":", 3)
            kind, ns = parts[0], parts[2] if len(parts) > 2 else ""
            data = parts[3] if len(parts) > 3 else ""
            if kind == "1":
                await ws.send_str("1::" + ns)
            elif kind == "3":
                await ws.send_str("3::%s:%s" % (ns, data))
            elif kind == "5":
                event = json.loads(data)
                if event["name"] == "plain":
                    await plain_then_close(ws, "5::%s:%s" % (ns, json.dumps({"name": "echo", "args": event["args"]},
                                                                            separators=(",", ":"))),
                                           "5::%s:{\"name\":\"echo\",\"args\":[\"after\"]}" % ns)
                    break
                if event["name"] == "raw":
                    if await raw_then(request, ws, event["args"][0]):
                        break
                    continue
                if event["name"] == "bye":
                    await ws.send_str("0::" + ns)
                else:
                    await ws.send_str("5::%s:%s" % (ns, json.dumps({"name": "echo", "args": event["args"]},
                                                                   separators=(",", ":"))))
        else:
            if frame == "5":
                await ws.send_str("40")
            elif frame.startswith("40"):
                await ws.send_str(frame)
            elif frame.startswith("42"):
                ns, payload = split_v10(frame)
                event = json.loads(payload)
                prefix = "42" if ns == "/" else "42%s," % ns
                if event[0] == "plain":
                    await plain_then_close(ws, prefix + json.dumps(["echo"] + event[1:], separators=(",", ":")),
                                           prefix + "[\"echo\",\"after\"]")
                    break
                if event[0] == "raw":
                    if await raw_then(request, ws, event[1]):
                        break
                    continue
                if event[0] == "hello":
                    welcome = {"you": json.loads(event[1]), "players": 2}
                    await ws.send_str(prefix + json.dumps(["welcome", welcome], separators=(",", ":")))
                    continue
                if event[0] == "big":
                    size, count = event[1].split(",")
                    asyncio.ensure_future(big(request, int(size), int(count)))
                    continue
                if event[0] == "flood" and FLOOD:
                    await flood(request)
                    continue
                if event[0] == "pingme":
                    await ws.send_str("2data")
                    await ws.send_str("3probe")
                elif event[0] == "bye":
                    await ws.send_str("41" + ("" if ns == "/" else ns))
                else:
                    await ws.send_str(prefix + json.dumps(["echo"] + event[1:], separators=(",", ":")))
    return ws


async def main():
    app = web.Application()
    app.router.add_get("/socket.io/1/", handshake)
    app.router.add_get("/socket.io/1/websocket/{tail:.*}", websocket)
    await serve(app, TLS)


asyncio.run(main())
