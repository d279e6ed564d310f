"""The lifetime every test peer shares: it runs until its stdin closes (the test ended) or 60 s pass."""
import asyncio
import base64
import hashlib
import ssl
import sys

WEBSOCKET_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


async def wait_for_stdin_to_close(limit=60):
    loop = asyncio.get_running_loop()
    stdin_closed = loop.create_future()

    def on_stdin():
        if not sys.stdin.buffer.read1(4096) and not stdin_closed.done():
            stdin_closed.set_result(None)

    loop.add_reader(sys.stdin.fileno(), on_stdin)
    try:
        await asyncio.wait_for(stdin_closed, limit)
    except asyncio.TimeoutError:
        pass
    finally:
        loop.remove_reader(sys.stdin.fileno())


async def serve(app, tls=(), host="127.0.0.1"):
    """Serves an aiohttp app on a loopback address (127.0.0.1 unless told) at a free port (over TLS when tls
    gives a certificate and key file), prints the port and runs until the test ends."""
    from aiohttp import web

    runner = web.AppRunner(app)
    await runner.setup()
    context = None
    if len(tls) >= 2:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(tls[0], tls[1])
    if not host.startswith("127."):
        sys.exit("peers listen on the loopback only")
    site = web.TCPSite(runner, host, 0, ssl_context=context)
    await site.start()
    print(site._server.sockets[0].getsockname()[1], flush=True)
    await wait_for_stdin_to_close()
    await runner.cleanup()


def header(head, name):
    """A request head's field by its lower-case name (bytes), or None."""
    for line in head.split(b"\r\n")[1:]:
        key, _, value = line.partition(b":")
        if key.strip().lower() == name:
            return value.strip()
    return None


def upgrade_reply(head):
    """The 101 answer to a WebSocket upgrade request head, the first offered protocol taken."""
    key = header(head, b"sec-websocket-key") or b""
    accept = base64.b64encode(hashlib.sha1(key + WEBSOCKET_GUID).digest())
    reply = b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    reply += b"Sec-WebSocket-Accept: " + accept + b"\r\n"
    offered = header(head, b"sec-websocket-protocol")
    if offered:
        reply += b"Sec-WebSocket-Protocol: " + offered.split(b",")[0].strip() + b"\r\n"
    return reply + b"\r\n"
