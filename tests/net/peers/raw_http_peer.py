"""A misbehaving HTTP peer on raw sockets, 127.0.0.1 (--host 127.x.y.z: another loopback address), port printed
on the first line; exits when stdin closes.

Each path misbehaves in one way (the gzip ones answer HEAD too, without the body):
  /endless-trailers     a chunked body of "hello", then trailer lines of 1 KiB that never end (HEAD: the head)
  /endless-headers      a status line, then header lines of 1 KiB that never end
  /many-headers?n=N     N tiny header lines ("a:"), then a body "done"
  /trickle              a 200 with a declared length of 1000, whose body comes at one byte a second
  /gzip?mb=N            N MiB of zeros, gzip-compressed, sent with Content-Encoding: gzip
  /gzip-file?mb=N       the same bytes as a plain body (a gzip file, no Content-Encoding)
  /reply?hex=H          the bytes H (hexadecimal) as they are, then the connection closes
  /interim?n=N&pad=P    N interim replies (102, each with a header of P bytes), then a 200 with the body "done"
  /endless-interim      interim replies (102 Processing) that never end
  /header-hops?hops=N&kb=K
                        a redirect with K KiB of header lines to hops=N-1, down to a 200 (also K KiB) with
                        the body "done" (HEAD: the same without the body)
  /stats                " open=<connections open now> seen=<connections ever>" (this one not counted)
"""
import asyncio
import sys
import zlib

from peer_lifetime import wait_for_stdin_to_close

STATE = {"open": 0, "seen": 0}
GZIPPED = {}


def gzipped_zeros(mb):
    if mb not in GZIPPED:
        packer = zlib.compressobj(1, zlib.DEFLATED, 16 + 15)
        block = bytes(1 << 20)
        parts = [packer.compress(block) for _ in range(mb)]
        parts.append(packer.flush())
        GZIPPED[mb] = b"".join(parts)
    return GZIPPED[mb]


def query(target, name):
    if "?" not in target:
        return None
    for pair in target.split("?", 1)[1].split("&"):
        key, _, value = pair.partition("=")
        if key == name:
            return value
    return None


def query_int(target, name, default):
    value = query(target, name)
    return int(value) if value is not None and value.isdigit() else default


def header_lines(kib):
    """About kib KiB of header lines of 1 KiB each."""
    return b"".join(b"X-Pad-%04d: " % i + b"p" * 1010 + b"\r\n" for i in range(kib))


async def endless(writer, first, line):
    writer.write(first)
    while True:
        writer.write(line * 64)
        await writer.drain()
        await asyncio.sleep(0)


async def answer(method, target, writer):
    path = target.split("?", 1)[0]
    if path == "/endless-trailers":
        head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-T\r\n\r\n"
        if method == "HEAD":
            writer.write(head)
        else:
            await endless(writer, head + b"5\r\nhello\r\n0\r\n", b"X-T: " + b"t" * 1017 + b"\r\n")
    elif path == "/endless-headers":
        await endless(writer, b"HTTP/1.1 200 OK\r\n", b"X-H: " + b"h" * 1017 + b"\r\n")
    elif path == "/many-headers":
        count = query_int(target, "n", 5000)
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n" + b"a:\r\n" * count + b"\r\ndone")
    elif path == "/reply":
        writer.write(bytes.fromhex(query(target, "hex") or ""))
        await writer.drain()
        writer.close()
    elif path == "/interim":
        pad = b"X-Pad: " + b"p" * query_int(target, "pad", 0) + b"\r\n" if query_int(target, "pad", 0) else b""
        writer.write(b"HTTP/1.1 102 Processing\r\n" + pad + b"\r\n")
        for _ in range(query_int(target, "n", 1) - 1):
            writer.write(b"HTTP/1.1 102 Processing\r\n" + pad + b"\r\n")
            await writer.drain()
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone")
    elif path == "/endless-interim":
        await endless(writer, b"", b"HTTP/1.1 102 Processing\r\n\r\n")
    elif path == "/header-hops":
        hops, kib = query_int(target, "hops", 0), query_int(target, "kb", 1)
        if hops > 0:
            writer.write(b"HTTP/1.1 302 Found\r\nLocation: /header-hops?hops=%d&kb=%d\r\nContent-Length: 0\r\n" %
                         (hops - 1, kib) + header_lines(kib) + b"\r\n")
        else:
            writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n" + header_lines(kib) + b"\r\n" +
                         (b"" if method == "HEAD" else b"done"))
    elif path == "/trickle":
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")
        for _ in range(1000):
            writer.write(b"x")
            await writer.drain()
            await asyncio.sleep(1)
    elif path in ("/gzip", "/gzip-file"):
        body = gzipped_zeros(query_int(target, "mb", 100))
        encoding = b"Content-Encoding: gzip\r\n" if path == "/gzip" else b""
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + encoding +
                     b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + (b"" if method == "HEAD" else body))
    else:
        writer.write(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
    await writer.drain()


ENDLESS = ("/endless-trailers", "/endless-headers", "/endless-interim", "/trickle")


async def handle(reader, writer):
    counted = False
    answering = None
    try:
        # One request after another on a connection (a client reuses it after a HEAD), until an endless one.
        while True:
            request = await reader.readuntil(b"\r\n\r\n")
            method, target = request.split(b"\r\n", 1)[0].decode("latin-1").split(" ")[:2]
            if target == "/stats":
                text = (" open=%d seen=%d" % (STATE["open"], STATE["seen"])).encode()
                writer.write(b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                             str(len(text)).encode() + b"\r\n\r\n" + text)
                await writer.drain()
                return
            if not counted:
                counted = True
                STATE["open"] += 1
                STATE["seen"] += 1
            if target.split("?", 1)[0] not in ENDLESS or (method == "HEAD" and target == "/endless-trailers"):
                await answer(method, target, writer)
                continue
            # Answered while watching for the client to go: the connection counts as closed as soon as it is.
            answering = asyncio.ensure_future(answer(method, target, writer))
            while await reader.read(4096):
                pass
            return
    except (ConnectionError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, ValueError):
        pass
    finally:
        if answering:
            answering.cancel()
            try:
                await answering
            except (asyncio.CancelledError, ConnectionError):
                pass
        if counted:
            STATE["open"] -= 1
        writer.close()


async def main():
    host = sys.argv[2] if len(sys.argv) > 2 and sys.argv[1] == "--host" else "127.0.0.1"
    server = await asyncio.start_server(handle, host, 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await wait_for_stdin_to_close()
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
    sys.exit(0)
