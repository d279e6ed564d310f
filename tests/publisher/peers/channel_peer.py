"""Fake channel platform of the publisher tests, on 127.0.0.1, port printed on the first line.

Routes: POST /api/<path> takes the API client's scrambled gzip bodies and the form client's fields (told
apart by the gzip magic), POST /stats/<path> the statistics reports' JSON. Each request is printed as one
JSON line ({"kind", "path", "content_type", "params"}). Replies are set per path with POST /control
({"path", "reply", "fault", "content_type"}); the fault "redirect <code> <url>" answers an API request with that
redirect. Usage: channel_peer.py KEYTABLE [certfile keyfile]
"""
import asyncio
import base64
import gzip
import json
import os
import sys
import urllib.parse

from aiohttp import web

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "net", "peers"))
from peer_lifetime import serve  # noqa: E402

KEY = sys.argv[1]
REPLIES = {}


def scramble(text):
    return "x" + "_".join(str(ord(c) + ord(KEY[i % 64])) for i, c in enumerate(text)) + "y"


def unscramble(text):
    parts = text[1:-1].split("_")
    return "".join(chr(int(p) - ord(KEY[i % 64])) for i, p in enumerate(parts))


def encode_reply(reply, line_breaks=False):
    raw = json.dumps(reply, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    text = base64.b64encode(raw).decode("ascii")
    if line_breaks:
        text = "\r\n".join(text[i:i + 64] for i in range(0, len(text), 64))
    return gzip.compress(scramble(text).encode("utf-8"))


def record(kind, request, params, extra=None):
    line = {"kind": kind, "path": request.match_info["path"], "content_type": request.headers.get("Content-Type", ""),
            "params": params}
    if extra:
        line.update(extra)
    print(json.dumps(line, ensure_ascii=False, sort_keys=True), flush=True)


async def control(request):
    setting = await request.json()
    REPLIES[setting["path"]] = setting
    return web.json_response({"ok": True})


async def api(request):
    body = await request.read()
    path = request.match_info["path"]
    setting = REPLIES.get(path, {"reply": {"z": 1}})
    fault = setting.get("fault", "")
    if fault.startswith("redirect "):
        _, code, to = fault.split(" ", 2)
        return web.Response(status=int(code), headers={"Location": to})
    if body[:2] == b"\x1f\x8b":
        text = gzip.decompress(body).decode("utf-8")
        b64 = unscramble(text)
        params = json.loads(base64.b64decode(b64))
        record("api", request, params, {"line_breaks": b64.count("\r\n"), "numbers": text.count("_") + 1})
        if fault == "slow":
            await asyncio.sleep(3)
        if fault == "drop":
            request.transport.close()
            return web.Response()
        if fault == "empty":
            return web.Response(body=b"", content_type="text/html")
        if fault == "notgzip":
            return web.Response(body=b"<html>not the format</html>", content_type="text/html")
        if fault == "bomb":
            return web.Response(body=gzip.compress(b"\0" * (20 * 1024 * 1024)), content_type="text/html")
        if fault == "truncated":
            data = encode_reply(setting.get("reply"))
            return web.Response(body=data[:len(data) // 2], content_type="text/html")
        if fault == "lines":
            return web.Response(body=encode_reply(setting.get("reply"), True), content_type="text/html")
        if fault == "range":
            return web.Response(body=gzip.compress(b"x99999999999999999999_-5_7y"), content_type="text/html")
        if fault == "badutf8":
            text = base64.b64encode(b"{\"z\":\"\xff\xfe\"}").decode("ascii")
            return web.Response(body=gzip.compress(scramble(text).encode("utf-8")), content_type="text/html")
        if fault == "short":
            return web.Response(body=gzip.compress(b"x"), content_type="text/html")
        status = 500 if fault == "500" else 200
        return web.Response(status=status, body=encode_reply(setting.get("reply")), content_type="text/html")
    params = {k: v for k, v in urllib.parse.parse_qsl(body.decode("utf-8"), keep_blank_values=True)}
    record("form", request, params)
    if fault == "slow":
        await asyncio.sleep(0.5)
    if fault == "500":
        return web.Response(status=500, text=json.dumps(setting.get("reply")), content_type="application/json")
    if fault == "notjson":
        return web.Response(text="{not json", content_type="application/json")
    return web.Response(text=json.dumps(setting.get("reply"), ensure_ascii=False),
                        content_type=setting.get("content_type", "application/json"))


def png(width, height):
    import struct
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + b"\xff\x00\x00\xff" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


async def image(request):
    # Pictures of the image tests: a small PNG, a header claiming a huge one, a body over the bound.
    name = request.match_info["name"]
    print(json.dumps({"kind": "image", "path": name}), flush=True)
    if name.startswith("small"):
        return web.Response(body=png(4, 3), content_type="image/png")
    if name == "huge.png":
        return web.Response(body=png(1, 1)[:16] + bytes.fromhex("0000138800001388") + png(1, 1)[24:],
                            content_type="image/png")
    if name == "big.png":
        return web.Response(body=png(4, 3) + b"\0" * (3 * 1024 * 1024), content_type="image/png")
    return web.Response(text="not a picture", content_type="text/plain")


async def stats(request):
    body = await request.read()
    record("stats", request, json.loads(body.decode("utf-8")))
    return web.Response(text="ok")


async def main():
    app = web.Application(client_max_size=64 * 1024 * 1024)
    app.router.add_post("/control", control)
    app.router.add_post("/api/{path:.*}", api)
    app.router.add_post("/stats/{path:.*}", stats)
    app.router.add_get("/img/{name}", image)
    await serve(app, sys.argv[2:4])


asyncio.run(main())
