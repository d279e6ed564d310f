"""A peer on raw sockets listening on three loopback addresses (127.0.0.1, 127.0.0.2, 127.0.0.3) and on ::1
when the machine has it, each at a free port: the first line is 127.0.0.1's port, then one line
"listen <address> <port>" each (::1 last, when there), then "ready". For every request it prints
"<address> <target>", the address being the one the connection came to, so a test sees where each went.

Answers: a WebSocket upgrade gets 101 and a close frame; /redirect/<hex> a 302 whose Location is the hex's bytes
as they are (a bare CR too); /socket.io/1/ the older Socket.IO generation's handshake; anything else 200 "ok"
(/v/<hex> with the hex's bytes as its body). Exits when stdin closes.
"""
import asyncio
import base64
import hashlib
import socket
import sys

from peer_lifetime import wait_for_stdin_to_close

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def header(head, name):
    for line in head.split(b"\r\n")[1:]:
        key, _, value = line.partition(b":")
        if key.strip().lower() == name:
            return value.strip()
    return None


def handler(address):
    async def handle(reader, writer):
        try:
            head = await reader.readuntil(b"\r\n\r\n")
            target = head.split(b"\r\n")[0].split(b" ")
            target = target[1] if len(target) > 1 else b""
            print("%s %s" % (address, target.decode("latin-1")), flush=True)
            if (header(head, b"upgrade") or b"").lower() == b"websocket":
                key = header(head, b"sec-websocket-key") or b""
                accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
                reply = b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                reply += b"Sec-WebSocket-Accept: " + accept + b"\r\n"
                offered = header(head, b"sec-websocket-protocol")
                if offered:
                    reply += b"Sec-WebSocket-Protocol: " + offered.split(b",")[0].strip() + b"\r\n"
                writer.write(reply + b"\r\n\x88\x02\x03\xe8")
            elif target.startswith(b"/redirect/"):
                location = bytes.fromhex(target[len(b"/redirect/"):].decode("latin-1"))
                writer.write(b"HTTP/1.1 302 Found\r\nLocation: " + location +
                             b"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            elif target.startswith(b"/socket.io/1/"):
                body = b"sid09:60:60:websocket"
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
            else:
                body = b"ok"
                if target.startswith(b"/v/"):
                    body = bytes.fromhex(target[3:].split(b"?")[0].decode("latin-1"))
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
            await writer.drain()
        except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError, ValueError):
            pass
        finally:
            writer.close()

    return handle


async def main():
    servers = []
    for address in ("127.0.0.1", "127.0.0.2", "127.0.0.3"):
        servers.append((address, await asyncio.start_server(handler(address), address, 0)))
    try:
        servers.append(("[::1]", await asyncio.start_server(handler("[::1]"), "::1", 0, family=socket.AF_INET6)))
    except OSError:
        pass
    print(servers[0][1].sockets[0].getsockname()[1], flush=True)
    for address, server in servers:
        print("listen %s %d" % (address, server.sockets[0].getsockname()[1]), flush=True)
    print("ready", flush=True)
    await wait_for_stdin_to_close()


asyncio.run(main())
