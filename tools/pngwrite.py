"""One RGBA PNG writer for the scripts that make our images (Python's standard library only)."""
import struct
import zlib


# PNG colour types by channels a pixel: grey, grey and alpha, RGB, RGBA.
COLOR_TYPES = {1: 0, 2: 4, 3: 2, 4: 6}


def png_from_channels(width, height, pixels, channels):
    """pixels: width * height * channels bytes, rows from the top; 8 bits a channel."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    stride = width * channels
    rows = b"".join(b"\x00" + bytes(pixels[y * stride:(y + 1) * stride]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, COLOR_TYPES[channels], 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def png_from_rgba(width, height, rgba):
    """rgba: width * height * 4 bytes, rows from the top."""
    return png_from_channels(width, height, rgba, 4)


def png_bytes(width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), y from the top."""
    rgba = bytearray()
    for y in range(height):
        for x in range(width):
            rgba.extend(pixel(x, y))
    return png_from_rgba(width, height, rgba)


def write_png(path, width, height, pixel):
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, pixel))
