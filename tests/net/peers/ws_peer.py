"""Raw WebSocket peer of the network tests, on 127.0.0.1; prints its port on the first line.

Echoes every whole message back as one frame and prints one line per frame it receives:
"frame opcode=<n> fin=<0|1> len=<n>". The text "fragments" makes it send "abc", "def", "ghi" as one
message in three frames; "bye" makes it close. The path /reject refuses the handshake, and so does a request line
without its HTTP version (cut short), printed as "handshake cut len=<its length>". On the path
/deflate it prints the extensions offered, accepts "permessage-deflate" (no context takeover either way),
prints "inflated rsv1=<0|1> wire=<n> len=<n>" for each message and echoes it compressed. A close frame is
answered and printed as "close code=<n>".
The path /mixed/<steps> also accepts "permessage-deflate" and, right after the handshake, sends its steps
(comma-separated) and then a close with 1000: "Ct:<text>" / "Cb:<text>" a compressed text / binary message,
"Ut:" / "Ub:" the same uncompressed (RSV1 clear, as RFC 7692 allows), "Ft:<text>" an uncompressed text in two
fragments with a ping between them, "Gt:<text>" the same compressed, "Eb:" an empty uncompressed binary message,
"Lt:<n>" / "Kt:<n>" n letters "a" uncompressed / compressed, "W:<ms>" a pause (the text is URL-decoded).
It then reads on, printing frames as on every path (pongs included).
The path /flood/<size>/<count> sends <count> text messages of <size> letters "a", one frame each, as fast as the
connection takes them, while it reads on and prints as on every path; then it prints "flooded <messages sent>".
The path /raw/<mode>/<hex>/<end> sends the bytes <hex> as they are right after the handshake: <mode> "p" accepts
no extension, "d<params>" accepts "permessage-deflate" with <params> (URL-decoded) after its name; <end> "close"
then sends a close with 1000, "reset" resets the connection, anything else sends nothing more. It then reads on
as /deflate does (inflating with "d", printing only without).
Exits when stdin closes or after 60 s. Usage: ws_peer.py [certfile keyfile] | ws_peer.py silent (accepts
connections and never answers) | ws_peer.py headers|trailers (answers every request with a status line and then
header lines without end, or with a chunked body of 5 bytes and then trailer lines without end, until the client goes)
"""
import asyncio
import base64
import hashlib
import socket
import ssl
import struct
import sys
import urllib.parse
import zlib

from peer_lifetime import wait_for_stdin_to_close

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
MAX_FRAMES = 10000


def frame(opcode, payload, fin=True, rsv1=False):
    head = bytes([(0x80 if fin else 0) | (0x40 if rsv1 else 0) | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([n])
    elif n < 65536:
        head += bytes([126]) + struct.pack("!H", n)
    else:
        head += bytes([127]) + struct.pack("!Q", n)
    return head + payload


def compressed(payload):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return (packer.compress(payload) + packer.flush(zlib.Z_SYNC_FLUSH))[:-4]


def mixed_step(step):
    kind, _, text = step.partition(":")
    payload = urllib.parse.unquote(text).encode()
    opcode = 2 if kind[1:] == "b" else 1
    if kind[0] in ("L", "K"):
        payload = b"a" * int(text)
        return frame(opcode, compressed(payload) if kind[0] == "K" else payload, rsv1=kind[0] == "K")
    if kind[0] == "C":
        return frame(opcode, compressed(payload), rsv1=True)
    if kind[0] in ("U", "E"):
        return frame(opcode, payload)
    wire = compressed(payload) if kind[0] == "G" else payload
    half = len(wire) // 2
    return (frame(opcode, wire[:half], fin=False, rsv1=kind[0] == "G") + frame(9, b"hb") +
            frame(0, wire[half:]))


async def flood(writer, message, count):
    sent = 0
    try:
        for _ in range(count):
            writer.write(message)
            await writer.drain()
            sent += 1
    except Exception:
        pass
    print("flooded %d" % sent, flush=True)


async def handle(reader, writer):
    try:
        request = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 10)
    except Exception:
        writer.close()
        return
    lines = request.decode("latin-1").split("\r\n")
    path = lines[0].split(" ")[1] if len(lines[0].split(" ")) > 1 else "/"
    headers = {}
    for line in lines[1:]:
        if ":" in line:
            k, v = line.split(":", 1)
            headers[k.strip().lower()] = v.strip()
    if not lines[0].endswith(" HTTP/1.1"):
        # A request line cut short: refused, as a server must.
        print("handshake cut len=%d" % len(lines[0]), flush=True)
        writer.write(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        await writer.drain()
        writer.close()
        return
    print("handshake path=%s protocols=%s" % (path, headers.get("sec-websocket-protocol", "")), flush=True)
    if path.startswith("/reject") or "sec-websocket-key" not in headers:
        writer.write(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        await writer.drain()
        writer.close()
        return
    accept = base64.b64encode(hashlib.sha1(headers["sec-websocket-key"].encode() + GUID).digest()).decode()
    reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    reply += "Sec-WebSocket-Accept: %s\r\n" % accept
    offered = headers.get("sec-websocket-protocol")
    if offered:
        reply += "Sec-WebSocket-Protocol: %s\r\n" % offered.split(",")[0].strip()
    raw = path.split("/")[2:5] if path.startswith("/raw/") else None
    if raw:
        raw += [""] * (3 - len(raw))
        if raw[0].startswith("d"):
            reply += "Sec-WebSocket-Extensions: permessage-deflate%s\r\n" % urllib.parse.unquote(raw[0][1:])
    deflate = path.startswith("/deflate") or path.startswith("/mixed/")
    if deflate:
        extensions = headers.get("sec-websocket-extensions", "")
        print("extensions offered=%s" % extensions, flush=True)
        deflate = "permessage-deflate" in extensions
        if deflate:
            reply += "Sec-WebSocket-Extensions: permessage-deflate; client_no_context_takeover; " \
                     "server_no_context_takeover\r\n"
    writer.write((reply + "\r\n").encode())
    await writer.drain()
    if raw:
        writer.write(bytes.fromhex(raw[1]))
        if raw[2] == "close":
            writer.write(frame(8, struct.pack("!H", 1000)))
        await writer.drain()
        if raw[2] == "reset":
            writer.get_extra_info("socket").setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            writer.transport.abort()
            return
        deflate = raw[0].startswith("d")
    if path.startswith("/flood/"):
        size, count = (int(n) for n in path.split("/")[2:4])
        asyncio.ensure_future(flood(writer, frame(1, b"a" * size), count))
    if path.startswith("/mixed/"):
        for step in path[len("/mixed/"):].split(","):
            if step.startswith("W:"):
                await writer.drain()
                await asyncio.sleep(int(step[2:]) / 1000)
                continue
            writer.write(mixed_step(step))
        writer.write(frame(8, struct.pack("!H", 1000)))
        await writer.drain()
        deflate = False  # what follows is only read and printed
    message = b""
    message_opcode = 0
    message_rsv1 = False
    try:
        for _ in range(MAX_FRAMES):
            b0, b1 = await reader.readexactly(2)
            fin = b0 >> 7
            rsv1 = bool(b0 & 0x40)
            opcode = b0 & 0x0F
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack("!H", await reader.readexactly(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", await reader.readexactly(8))[0]
            mask = await reader.readexactly(4) if b1 & 0x80 else b"\0\0\0\0"
            data = bytearray(await reader.readexactly(n))
            for i in range(n):
                data[i] ^= mask[i % 4]
            print("frame opcode=%d fin=%d len=%d" % (opcode, fin, n), flush=True)
            if opcode == 8:
                if n >= 2:
                    print("close code=%d" % struct.unpack("!H", bytes(data[:2]))[0], flush=True)
                writer.write(frame(8, bytes(data[:2])))
                await writer.drain()
                break
            if opcode == 9:
                writer.write(frame(10, bytes(data)))
                continue
            if opcode in (1, 2):
                message_opcode = opcode
                message_rsv1 = rsv1
                message = bytes(data)
            elif opcode == 0:
                message += bytes(data)
            if not fin:
                continue
            if deflate:
                wire = len(message)
                if message_rsv1:
                    message = zlib.decompressobj(-15).decompress(message + b"\x00\x00\xff\xff")
                print("inflated rsv1=%d wire=%d len=%d" % (message_rsv1, wire, len(message)), flush=True)
                packer = zlib.compressobj(9, zlib.DEFLATED, -15)
                packed = packer.compress(message) + packer.flush(zlib.Z_SYNC_FLUSH)
                writer.write(frame(message_opcode, packed[:-4], rsv1=True))
                await writer.drain()
                continue
            if message_opcode == 1 and message == b"fragments":
                writer.write(frame(1, b"abc", False) + frame(0, b"def", False) + frame(0, b"ghi", True))
            elif message_opcode == 1 and message == b"bye":
                writer.write(frame(8, struct.pack("!H", 1000)))
            else:
                writer.write(frame(message_opcode, message))
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    writer.close()


async def silent(reader, writer):
    await reader.read()  # until the client goes
    writer.close()


async def endless_lines(reader, writer, trailers):
    try:
        await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 10)
        writer.write(b"HTTP/1.1 200 OK\r\n")
        if trailers:
            writer.write(b"Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n")
        for n in range(10 ** 9):
            writer.write(b"X-Filler-%d: %s\r\n" % (n, b"f" * 64))
            await writer.drain()
    except (asyncio.IncompleteReadError, asyncio.TimeoutError, ConnectionError):
        pass
    writer.close()


async def main():
    if sys.argv[1:] in (["headers"], ["trailers"]):
        trailers = sys.argv[1] == "trailers"
        server = await asyncio.start_server(lambda r, w: endless_lines(r, w, trailers), "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], flush=True)
        await wait_for_stdin_to_close()
        server.close()
        return
    if sys.argv[1:] == ["silent"]:
        server = await asyncio.start_server(silent, "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], flush=True)
        await wait_for_stdin_to_close()
        server.close()
        return
    context = None
    if len(sys.argv) >= 3:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(sys.argv[1], sys.argv[2])
    server = await asyncio.start_server(handle, "127.0.0.1", 0, ssl=context)
    print(server.sockets[0].getsockname()[1], flush=True)
    await wait_for_stdin_to_close()
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
