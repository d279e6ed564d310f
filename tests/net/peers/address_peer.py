"""A peer on raw sockets listening on three loopback addresses (127.0.0.1, 127.0.0.2, 127.0.0.3) and on ::1
when the machine has it, each at a free port: the first line is 127.0.0.1's port, then one line
"listen <address> <port>" each (::1 last, when there), then "ready". For every request it prints
"<address> <target>", the address being the one the connection came to, so a test sees where each went.

Answers: a WebSocket upgrade gets 101 and a close frame; /redirect/<hex> a 302 whose Location is the hex's bytes
as they are (a bare CR too); /socket.io/1/ the older Socket.IO generation's handshake; anything else 200 "ok"
(/v/<hex> with the hex's bytes as its body). Exits when stdin closes.
"""
import asyncio
import socket

from peer_lifetime import header, upgrade_reply, wait_for_stdin_to_close


def handler(address):
    async def handle(reader, writer):
        try:
            head = await reader.readuntil(b"\r\n\r\n")
            target = head.split(b"\r\n")[0].split(b" ")
            target = target[1] if len(target) > 1 else b""
            print("%s %s" % (address, target.decode("latin-1")), flush=True)
            if (header(head, b"upgrade") or b"").lower() == b"websocket":
                writer.write(upgrade_reply(head) + b"\x88\x02\x03\xe8")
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
