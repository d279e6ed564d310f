"""A peer on raw sockets, 127.0.0.1, that shows what arrives: port printed on the first line, then for every
request "head <hex>" (its bytes up to and including the blank line, as they came), and on a WebSocket
"frame <hex>" for every text frame the client sends. Exits when stdin closes.

A WebSocket upgrade is answered 101 (the first offered protocol taken); a text frame starting "1::" is sent
back (the older Socket.IO generation's join, confirmed); with the argument "quiet" it prints nothing after its port
(a test that never reads would otherwise fill the pipe and stall it); a request for /socket.io/1/ is answered with the older
generation's handshake; /endless answers 200 with a body of no declared length that never ends (a KiB every 50 ms); any other request gets 200 "ok".
"""
import asyncio
import sys

from peer_lifetime import header, upgrade_reply, wait_for_stdin_to_close

QUIET = sys.argv[1:] == ["quiet"]


def show(line):
    if not QUIET:
        print(line, flush=True)


async def read_frame(reader):
    first = await reader.readexactly(2)
    opcode, length = first[0] & 0x0F, first[1] & 0x7F
    if length == 126:
        length = int.from_bytes(await reader.readexactly(2), "big")
    elif length == 127:
        length = int.from_bytes(await reader.readexactly(8), "big")
    mask = await reader.readexactly(4) if first[1] & 0x80 else b"\0\0\0\0"
    payload = bytes(b ^ mask[i % 4] for i, b in enumerate(await reader.readexactly(length)))
    return opcode, payload


async def websocket(head, reader, writer):
    writer.write(upgrade_reply(head))
    while True:
        opcode, payload = await read_frame(reader)
        if opcode == 8:
            writer.write(b"\x88\x02\x03\xe8")
            await writer.drain()
            return
        if opcode == 1:
            show("frame %s" % payload.hex())
            if payload.startswith(b"1::"):
                writer.write(bytes([0x81, len(payload)]) + payload)


async def handle(reader, writer):
    try:
        head = await reader.readuntil(b"\r\n\r\n")
        show("head %s" % head.hex())
        target = head.split(b"\r\n")[0].split(b" ")
        target = target[1] if len(target) > 1 else b""
        if (header(head, b"upgrade") or b"").lower() == b"websocket":
            await websocket(head, reader, writer)
        elif target.startswith(b"/socket.io/1/"):
            body = b"sid09:60:60:websocket"
            writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        elif target.startswith(b"/endless"):
            writer.write(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
            while not writer.transport.is_closing() and not reader.at_eof():
                writer.write(b"x" * 1024)
                await writer.drain()
                await asyncio.sleep(0.05)
        else:
            writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
        await writer.drain()
    except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError):
        pass
    finally:
        writer.close()


async def main():
    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await wait_for_stdin_to_close()


asyncio.run(main())
