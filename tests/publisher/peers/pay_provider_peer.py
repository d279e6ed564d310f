"""App-pay provider peer of the publisher tests, on 127.0.0.1, port printed on the first line.

POST /pay takes the client's form ("order", "scheme"), prints it as one JSON line and answers the scripted
result ({"resultStatus", "memo", "result"}; "9000" unless set). POST /control sets the next answers:
{"resultStatus", "memo", "fault"} where fault "garbage" answers a body that is not JSON.
"""
import asyncio
import json
import os
import sys
import urllib.parse

from aiohttp import web

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "net", "peers"))
from peer_lifetime import serve  # noqa: E402

SCRIPT = {"resultStatus": "9000", "memo": "", "fault": ""}


async def control(request):
    SCRIPT.update(await request.json())
    return web.json_response({"ok": True})


async def pay(request):
    body = (await request.read()).decode("utf-8")
    form = dict(urllib.parse.parse_qsl(body, keep_blank_values=True))
    print(json.dumps(form, ensure_ascii=False, sort_keys=True), flush=True)
    if SCRIPT.get("fault") == "garbage":
        return web.Response(text="<html>busy</html>", content_type="text/html")
    return web.json_response({"resultStatus": SCRIPT["resultStatus"], "memo": SCRIPT["memo"],
                              "result": "out_trade_no=" + form.get("order", "")[:32]})


async def main():
    app = web.Application()
    app.router.add_post("/control", control)
    app.router.add_post("/pay", pay)
    await serve(app, sys.argv[1:3])


asyncio.run(main())
