"""HTTP peer of the network tests: scripted routes on 127.0.0.1, port printed on the first line.

Exits when stdin closes or after 60 s. Usage: http_peer.py [--root DIR] [--host 127.x.y.z] [--print-requests]
[--no-head] [certfile keyfile]. --no-head answers every HEAD request with 405, as a server that serves files
without it does. --host listens on another loopback address; --print-requests prints one line per request
("request <method> <path> cookie=<Cookie header> body=<body>"). /redirect-to?to=URL&code=N answers N (302 by
default) with the Location URL.

With --root, /files/<path> serves DIR/<path> (byte ranges honoured) and appends one line per request to
DIR/_requests.log ("<path> <range or ->"). DIR/_faults.json, read on every request, maps a path to a fault:
{"status": code}, {"cut": K} (drop the connection after K bytes), {"flip": True} (change the bytes),
{"nolength": True} (no Content-Length), {"redirect": url}, {"delay_ms": N}, {"trickle": N} (N bytes a
second, for as long as the client stays), {"flood": N} (N zero bytes instead of the file, their length
declared unless "nolength" is given too; when the answer ends, "<path> <bytes handed to the connection>" is
appended to DIR/_sent.log), {"gate": name} (the answer waits until /open/<name> was asked for, then
comes as it would); "times": N limits a fault to
the first N GET requests of that path since the faults file last changed.
"""
import asyncio
import gzip
import json
import os
import sys

from aiohttp import web

from peer_lifetime import serve

STATE = {"active": 0, "max": 0, "gets": 0, "heads": 0, "range_gets": 0}
BLOB_SIZE = 200000


def blob(size):
    return bytes((i * 7 + 3) % 251 for i in range(size))


async def echo(request):
    body = await request.read()
    return web.json_response({
        "method": request.method,
        "path": request.path_qs,
        "headers": [[k, v] for k, v in request.headers.items()],
        "body": body.decode("latin-1"),
    })


async def status(request):
    code = int(request.match_info["code"])
    return web.Response(status=code, text="status %d" % code, headers={"X-Status": str(code)})


async def set_cookie(request):
    resp = web.Response(text="set")
    for raw in request.query.getall("c", []):
        resp.headers.add("Set-Cookie", raw)
    return resp


async def gzipped(request):
    data = gzip.compress(b"unzipped text " * 100)
    return web.Response(body=data, headers={"Content-Encoding": "gzip", "Content-Type": "text/plain"})


async def redirect(request):
    hops = int(request.match_info["hops"])
    target = "/redirect/%d" % (hops - 1) if hops > 1 else "/final"
    return web.Response(status=302, headers={"Location": target, "X-Hop": str(hops)}, text="moving")


async def redirect_to(request):
    return web.Response(status=int(request.query.get("code", "302")), headers={"Location": request.query["to"]})


async def loop(request):
    return web.Response(status=302, headers={"Location": "/loop"}, text="again")


async def stream(request):
    # A body without a declared length, in pieces.
    size = int(request.match_info["size"])
    if request.method == "HEAD":
        return web.Response()  # a body here would be read as the next response on the connection
    resp = web.StreamResponse()
    resp.enable_chunked_encoding()
    await resp.prepare(request)
    data = blob(size)
    for start in range(0, size, 16384):
        await resp.write(data[start:start + 16384])
    await resp.write_eof()
    return resp


async def final(request):
    return web.Response(text="final", headers={"X-Final": "yes"})


async def slow(request):
    await asyncio.sleep(int(request.query.get("ms", "500")) / 1000.0)
    return web.Response(text=request.query.get("say", "slow"))


async def hold(request):
    # Counts how many requests are open at once, and holds each until `open` of them have been (or half a
    # minute has passed), then `ms` longer: however slowly a client starts them, those it runs together
    # overlap, and one it should not have started meanwhile has time to come.
    STATE["active"] += 1
    STATE["max"] = max(STATE["max"], STATE["active"])
    try:
        wanted = int(request.query.get("open", "1"))
        loop = asyncio.get_running_loop()
        deadline = loop.time() + 30
        while STATE["max"] < wanted and loop.time() < deadline:
            await asyncio.sleep(0.005)
        await asyncio.sleep(int(request.query.get("ms", "0")) / 1000.0)
    finally:
        STATE["active"] -= 1
    return web.Response(body=b"held " + request.query.get("id", "").encode())


GATES = {}


def gate_event(name):
    return GATES.setdefault(name, asyncio.Event())


async def gate(request):
    # Answers only once /open/<name> was asked for; says on stdout that the request is waiting.
    name = request.match_info["name"]
    print("waiting " + name, flush=True)
    await gate_event(name).wait()
    return web.Response(text="gated " + name)


async def open_gate(request):
    gate_event(request.match_info["name"]).set()
    return web.Response(text="open")


async def stats(request):
    return web.json_response(STATE)


async def reset(request):
    STATE.update(active=0, max=0, gets=0, heads=0, range_gets=0)
    return web.Response(text="reset")


def ranged(request, data, with_ranges):
    if request.method == "HEAD":
        STATE["heads"] += 1
    else:
        STATE["gets"] += 1
    headers = {"Content-Type": "application/octet-stream"}
    if with_ranges:
        headers["accept-ranges"] = "bytes"
    if request.method != "HEAD" and request.headers.get("Range"):
        STATE["range_gets"] += 1
    rng = request.headers.get("Range") if with_ranges else None
    status = 200
    if rng and rng.startswith("bytes="):
        start = int(rng[6:].split("-")[0])
        if start >= len(data):
            headers["Content-Range"] = "bytes */%d" % len(data)
            return web.Response(status=416, headers=headers)
        headers["Content-Range"] = "bytes %d-%d/%d" % (start, len(data) - 1, len(data))
        data = data[start:]
        status = 206
    if request.method == "HEAD":
        headers["Content-Length"] = str(len(data))
        return web.Response(status=status, headers=headers)
    return web.Response(status=status, body=data, headers=headers)


async def file_route(request):
    return ranged(request, blob(int(request.match_info["size"])), True)


async def norange_route(request):
    return ranged(request, blob(int(request.match_info["size"])), False)


async def half_route(request):
    # Sends part of the promised body, then drops the connection.
    if request.method == "HEAD":
        return web.Response(headers={"Content-Length": "100000"})
    resp = web.StreamResponse(headers={"Content-Length": "100000"})
    await resp.prepare(request)
    await resp.write(b"x" * 1000)
    request.transport.close()
    return resp


ROOT = {"dir": None, "faults_text": None, "used": {}}


def current_fault(path):
    try:
        with open(os.path.join(ROOT["dir"], "_faults.json")) as f:
            text = f.read()
    except OSError:
        return None
    if text != ROOT["faults_text"]:
        ROOT["faults_text"] = text
        ROOT["used"] = {}
    fault = json.loads(text).get(path)
    if not fault:
        return None
    used = ROOT["used"].get(path, 0)
    ROOT["used"][path] = used + 1
    if "times" in fault and used >= fault["times"]:
        return None
    return fault


async def trickle_out(request, data, per_second):
    # The body with its length declared, per_second bytes a second, for as long as the client stays.
    resp = web.StreamResponse(headers={"Content-Length": str(len(data))})
    await resp.prepare(request)
    step = max(1, int(per_second))
    try:
        for start in range(0, len(data), step):
            await resp.write(data[start:start + step])
            await asyncio.sleep(1)
        await resp.write_eof()
    except ConnectionError:
        pass  # the client gave up, as a stalled transfer should
    return resp


async def trickle_route(request):
    # /trickle/<size>?bps=N: a body of size bytes at N bytes a second (2 unless told).
    if request.method == "HEAD":
        return web.Response(headers={"Content-Length": request.match_info["size"]})
    return await trickle_out(request, blob(int(request.match_info["size"])), request.query.get("bps", "2"))


async def flood_out(request, path, size, declared):
    resp = web.StreamResponse(headers={"Content-Length": str(size)} if declared else {})
    if not declared:
        resp.enable_chunked_encoding()
    chunk = bytes(1 << 20)
    sent = 0
    try:
        await resp.prepare(request)
        while sent < size:
            piece = chunk[:min(len(chunk), size - sent)]
            await resp.write(piece)
            sent += len(piece)
        await resp.write_eof()
    except (ConnectionError, RuntimeError):
        pass  # the client stopped reading, as a bounded download should
    finally:
        with open(os.path.join(ROOT["dir"], "_sent.log"), "a") as log:
            log.write("%s %d\n" % (path, sent))
    return resp


async def files_route(request):
    path = request.match_info["tail"]
    rng = request.headers.get("Range") or "-"
    with open(os.path.join(ROOT["dir"], "_requests.log"), "a") as log:
        log.write("%s %s %s\n" % (request.method, path, rng))
    full = os.path.realpath(os.path.join(ROOT["dir"], path))
    if not full.startswith(os.path.realpath(ROOT["dir"]) + os.sep) or not os.path.isfile(full):
        return web.Response(status=404, text="missing")
    with open(full, "rb") as f:
        data = f.read()
    # Faults hit the transfers themselves, not the downloader's header probes.
    fault = (current_fault(path) if request.method != "HEAD" else None) or {}
    if "delay_ms" in fault:
        await asyncio.sleep(fault["delay_ms"] / 1000.0)
    if "gate" in fault:
        await gate_event(fault["gate"]).wait()
    if "status" in fault:
        return web.Response(status=fault["status"], text="fault")
    if "redirect" in fault:
        return web.Response(status=302, headers={"Location": fault["redirect"]})
    if fault.get("flip"):
        data = bytes(b ^ 0x5A for b in data)
    if "cut" in fault and request.method != "HEAD":
        resp = web.StreamResponse(headers={"Content-Length": str(len(data)), "accept-ranges": "bytes"})
        await resp.prepare(request)
        await resp.write(data[:fault["cut"]])
        await asyncio.sleep(0.05)
        request.transport.close()
        return resp
    if "trickle" in fault and request.method != "HEAD":
        return await trickle_out(request, data, fault["trickle"])
    if "flood" in fault and request.method != "HEAD":
        return await flood_out(request, path, fault["flood"], not fault.get("nolength"))
    if fault.get("nolength") and request.method != "HEAD":
        resp = web.StreamResponse()
        resp.enable_chunked_encoding()
        await resp.prepare(request)
        await resp.write(data)
        await resp.write_eof()
        return resp
    return ranged(request, data, True)


@web.middleware
async def print_requests(request, handler):
    body = await request.read()
    print("request %s %s cookie=%s body=%s" % (request.method, request.path_qs, request.headers.get("Cookie", ""),
                                               body.decode("latin-1")), flush=True)
    return await handler(request)


@web.middleware
async def refuse_head(request, handler):
    if request.method == "HEAD":
        return web.Response(status=405, headers={"Allow": "GET"})
    return await handler(request)


async def main():
    args = sys.argv[1:]
    host, middlewares = "127.0.0.1", []
    while args and args[0] in ("--root", "--host", "--print-requests", "--no-head"):
        if args[0] == "--root":
            ROOT["dir"] = args[1]
        elif args[0] == "--host":
            host = args[1]
        elif args[0] == "--no-head":
            middlewares.append(refuse_head)
            args = args[1:]
            continue
        else:
            middlewares.append(print_requests)
            args = args[1:]
            continue
        args = args[2:]
    app = web.Application(middlewares=middlewares)
    app.router.add_route("*", "/files/{tail:.*}", files_route)
    app.router.add_route("*", "/echo", echo)
    app.router.add_route("*", "/echo/{tail:.*}", echo)
    app.router.add_get("/status/{code}", status)
    app.router.add_get("/setcookie", set_cookie)
    app.router.add_get("/gzip", gzipped)
    app.router.add_get("/redirect/{hops}", redirect)
    app.router.add_route("*", "/redirect-to", redirect_to)
    app.router.add_get("/final", final)
    app.router.add_get("/loop", loop)
    app.router.add_get("/stream/{size}", stream)
    app.router.add_get("/slow", slow)
    app.router.add_get("/hold", hold)
    app.router.add_get("/gate/{name}", gate)
    app.router.add_get("/open/{name}", open_gate)
    app.router.add_get("/stats", stats)
    app.router.add_get("/reset", reset)
    app.router.add_get("/file/{size}", file_route)
    app.router.add_get("/norange/{size}", norange_route)
    app.router.add_get("/half", half_route)
    app.router.add_get("/trickle/{size}", trickle_route)
    await serve(app, args[0:2], host)


asyncio.run(main())
