"""Page server of the publisher tests, on 127.0.0.1, port printed on the first line.

Every page request is printed as one JSON line ({"path", "referer", "check"}: the X-Page-Check header). Pages:
  /page/NAME        a page titled NAME with links to /page/NAME-next (id "next"), "dorvex://rw?go=1" (id
                    "box"), "sarneBox://open" (id "boxapp") and "ftp://127.0.0.1/x" (id "ftp")
  /colour/RRGGBB    a page filled with the colour, titled "colour"
  /referer          a page whose title is the request's Referer ("none" without one)
  /message          a page posting {"kind": "ready", "n": 3} to the "game" handler when it has loaded
  /close            a page that asks to close its window when it has loaded
  /missing          a 404
  /hang             never answered
"""
import asyncio
import html
import json
import os
import sys

from aiohttp import web

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "net", "peers"))
from peer_lifetime import serve  # noqa: E402


def page(title, body="", script=""):
    text = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title></head>"
            "<body style='margin:0'>%s<script>%s</script></body></html>") % (html.escape(title), body, script)
    return web.Response(text=text, content_type="text/html", charset="utf-8")


@web.middleware
async def record(request, handler):
    if request.path != "/favicon.ico":
        print(json.dumps({"path": request.path_qs, "referer": request.headers.get("Referer", ""),
                          "check": request.headers.get("X-Page-Check", "")}), flush=True)
    return await handler(request)


async def named(request):
    name = request.match_info["name"]
    links = ("<a id='next' href='/page/%s-next'>next</a> <a id='box' href='dorvex://rw?go=1'>box</a> "
             "<a id='boxapp' href='sarneBox://open'>app</a> <a id='ftp' href='ftp://127.0.0.1/x'>ftp</a>") % name
    return page(name, links)


async def colour(request):
    rgb = request.match_info["rgb"]
    return page("colour", "<div style='position:fixed;left:0;top:0;right:0;bottom:0;background:#%s'></div>" % rgb)


async def referer(request):
    return page(request.headers.get("Referer", "") or "none")


async def message(request):
    return page("message", "", "window.addEventListener('load', function () {"
                "window.webkit.messageHandlers.game.postMessage({kind: 'ready', n: 3}); });")


async def close(request):
    return page("close", "", "window.addEventListener('load', function () { window.close(); });")


async def hang(request):
    await asyncio.sleep(3600)
    return web.Response(status=204)


async def favicon(request):
    return web.Response(status=404)


async def main():
    app = web.Application(middlewares=[record])
    app.router.add_get("/page/{name}", named)
    app.router.add_get("/colour/{rgb}", colour)
    app.router.add_get("/referer", referer)
    app.router.add_get("/message", message)
    app.router.add_get("/close", close)
    app.router.add_get("/hang", hang)
    app.router.add_get("/favicon.ico", favicon)
    await serve(app, sys.argv[1:3])


asyncio.run(main())
