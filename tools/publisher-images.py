#!/usr/bin/env python3
"""Draws the images of the publisher screens into publisher/resources/XWSDK.bundle.

Every picture is made of plain shapes (discs, rings, rounded boxes, strokes, polygons), each pixel
sampled 4 x 4 times for smooth edges. Sizes are the points the screens show them at: buttons draw their
image at its own size, image views stretch it over their frame.

Run: python3 tools/publisher-images.py [OUTPUT_FOLDER]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwrite import png_from_rgba  # noqa: E402

SAMPLES = 4

PURPLE = "#6137E7"
GREY = "#999999"
DARK = "#333333"
WHITE = "#FFFFFF"


def rgba(hex_colour, alpha=1.0):
    h = hex_colour.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), alpha)


# Shapes: functions of a point telling whether it is inside.

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    inner = r - width
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def box(x0, y0, x1, y1, radius=0.0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        if radius <= 0:
            return True
        nx = min(max(x, x0 + radius), x1 - radius)
        ny = min(max(y, y0 + radius), y1 - radius)
        return (x - nx) ** 2 + (y - ny) ** 2 <= radius * radius
    return inside


def box_outline(x0, y0, x1, y1, radius, width):
    outer = box(x0, y0, x1, y1, radius)
    inner = box(x0 + width, y0 + width, x1 - width, y1 - width, max(0.0, radius - width))
    return lambda x, y: outer(x, y) and not inner(x, y)


def stroke(points, width):
    """A polyline of round-ended segments."""
    half = width / 2.0
    segments = list(zip(points, points[1:]))

    def inside(x, y):
        for (ax, ay), (bx, by) in segments:
            dx, dy = bx - ax, by - ay
            length = dx * dx + dy * dy
            t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
            px, py = ax + t * dx, ay + t * dy
            if (x - px) ** 2 + (y - py) ** 2 <= half * half:
                return True
        return False
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, *holes):
    return lambda x, y: shape(x, y) and not any(h(x, y) for h in holes)


def clip(shape, region):
    return lambda x, y: shape(x, y) and region(x, y)


def below(y0):
    return lambda x, y: y >= y0


def above(y0):
    return lambda x, y: y <= y0


def left_of(x0):
    return lambda x, y: x <= x0


def star(cx, cy, outer, inner, points=5):
    corners = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / points
        corners.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(corners)


def heart(cx, cy, size):
    r = size * 0.27
    lobes = union(disc(cx - r, cy - size * 0.12, r), disc(cx + r, cy - size * 0.12, r))
    point = polygon([(cx - 2 * r + 0.05 * size, cy + 0.02 * size), (cx + 2 * r - 0.05 * size, cy + 0.02 * size),
                     (cx, cy + size * 0.42)])
    return union(lobes, point)


def render_rgba(width, height, layers):
    """layers: (shape, colour) drawn in order over a clear picture; a colour may be a function of x."""
    out = bytearray()
    step = 1.0 / SAMPLES
    for py in range(height):
        for px in range(width):
            r = g = b = a = 0.0  # premultiplied
            for shape, colour in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(px + (sx + 0.5) * step, py + (sy + 0.5) * step):
                            hits += 1
                if not hits:
                    continue
                cr, cg, cb, ca = colour(px + 0.5) if callable(colour) else colour
                cover = ca * hits / (SAMPLES * SAMPLES)
                r = cr * cover + r * (1 - cover)
                g = cg * cover + g * (1 - cover)
                b = cb * cover + b * (1 - cover)
                a = cover + a * (1 - cover)
            if a > 0:
                out.extend((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                out.extend((0, 0, 0, 0))
    return out


def render(width, height, layers):
    return png_from_rgba(width, height, render_rgba(width, height, layers))


def person(cx, cy, scale):
    """A head over shoulders, about 2 * scale wide."""
    head = disc(cx, cy - 0.45 * scale, 0.42 * scale)
    shoulders = clip(disc(cx, cy + 1.05 * scale, 0.9 * scale), above(cy + 0.95 * scale))
    return union(head, shoulders)


def envelope(x0, y0, x1, y1, width):
    return union(box_outline(x0, y0, x1, y1, 1.5, width),
                 stroke([(x0 + width, y0 + width), ((x0 + x1) / 2, (y0 + y1) / 2 + 1), (x1 - width, y0 + width)],
                        width))


def headset(cx, cy, s):
    band = clip(ring(cx, cy, s, 0.2 * s), above(cy + 0.1 * s))
    left = box(cx - s - 0.05 * s, cy - 0.05 * s, cx - s + 0.45 * s, cy + 0.75 * s, 0.15 * s)
    right = box(cx + s - 0.45 * s, cy - 0.05 * s, cx + s + 0.05 * s, cy + 0.75 * s, 0.15 * s)
    return union(band, left, right)


def gift(x0, y0, x1, y1):
    w = x1 - x0
    lid = box(x0, y0 + 0.25 * w, x1, y0 + 0.45 * w, 1)
    body = box(x0 + 0.08 * w, y0 + 0.48 * w, x1 - 0.08 * w, y1, 1)
    gap = box((x0 + x1) / 2 - 0.06 * w, y0, (x0 + x1) / 2 + 0.06 * w, y1)
    bows = union(ring(x0 + 0.36 * w, y0 + 0.14 * w, 0.13 * w, 0.07 * w),
                 ring(x1 - 0.36 * w, y0 + 0.14 * w, 0.13 * w, 0.07 * w))
    return union(minus(union(lid, body), gap), bows)


def clipboard(x0, y0, x1, y1, width):
    w = x1 - x0
    lines = [stroke([(x0 + 0.3 * w, y0 + (y1 - y0) * f), (x1 - 0.3 * w, y0 + (y1 - y0) * f)], width)
             for f in (0.4, 0.6, 0.8)]
    clip_top = box(x0 + 0.3 * w, y0 - 1, x1 - 0.3 * w, y0 + 2.5, 1)
    return union(box_outline(x0, y0, x1, y1, 2, width), clip_top, *lines)


def book(cx, cy, s):
    left = polygon([(cx - s, cy - 0.7 * s), (cx - 0.08 * s, cy - 0.5 * s), (cx - 0.08 * s, cy + 0.8 * s),
                    (cx - s, cy + 0.6 * s)])
    right = polygon([(cx + 0.08 * s, cy - 0.5 * s), (cx + s, cy - 0.7 * s), (cx + s, cy + 0.6 * s),
                     (cx + 0.08 * s, cy + 0.8 * s)])
    return union(left, right)


def calendar(x0, y0, x1, y1, width):
    w = x1 - x0
    frame = box_outline(x0, y0 + 2, x1, y1, 2, width)
    top = box(x0, y0 + 2, x1, y0 + 2 + 0.25 * (y1 - y0), 2)
    rings = union(stroke([(x0 + 0.3 * w, y0), (x0 + 0.3 * w, y0 + 4)], width),
                  stroke([(x1 - 0.3 * w, y0), (x1 - 0.3 * w, y0 + 4)], width))
    tick = stroke([(x0 + 0.3 * w, y0 + 0.65 * (y1 - y0)), (x0 + 0.45 * w, y0 + 0.8 * (y1 - y0)),
                   (x1 - 0.25 * w, y0 + 0.5 * (y1 - y0))], width)
    return union(frame, top, rings, tick)


def tab_icons():
    """The five tab-bar icons: grey when not chosen (0), purple when chosen (1)."""
    shapes = {
        "one": person(12, 11, 7.5),
        "two": gift(3, 2, 21, 21),
        "three": clipboard(5, 4, 19, 21, 2),
        "four": book(12, 12, 9),
        "five": union(headset(12, 12, 8), box(15, 19, 19, 21.5, 1)),
    }
    images = {}
    for name, shape in shapes.items():
        images["xw_tabbar_%s0.png" % name] = (24, 24, [(shape, rgba(GREY))])
        images["xw_tabbar_%s1.png" % name] = (24, 24, [(shape, rgba(PURPLE))])
    return images


def helper_images():
    """The floating helper button: a purple disc with a person, whole while dragged, half when docked
    (the half that shows beside the screen edge)."""
    base = rgba(PURPLE)
    rim = rgba(WHITE, 0.9)
    centre = [(disc(30, 30, 29.5), rim), (disc(30, 30, 27), base), (person(30, 31, 10), rgba(WHITE))]
    # Docked right: the left half shows, flat side on the edge.
    right = [(disc(30, 30, 29.5), rim), (disc(30, 30, 27), base), (person(17, 31, 7.5), rgba(WHITE))]
    # Docked left: the right half shows.
    left = [(disc(0, 30, 29.5), rim), (disc(0, 30, 27), base), (person(13, 31, 7.5), rgba(WHITE))]
    return {
        "xw_suIcon_center.png": (60, 60, centre),
        "xw_suIcon_right.png": (30, 60, right),
        "xw_suIcon_left.png": (30, 60, left),
    }


def pay_images():
    coin = [(disc(12, 12, 11), rgba("#E9A100")), (disc(12, 12, 8.5), rgba("#FFC82C")),
            (polygon([(12, 6.5), (16.5, 12), (12, 17.5), (7.5, 12)]), rgba("#FFF3C4"))]
    ticket_body = minus(box(1.5, 5, 22.5, 19, 3), disc(1.5, 12, 3), disc(22.5, 12, 3))
    dashes = union(*[box(15.2, y, 16.4, y + 1.6) for y in (7, 10, 13, 16)])
    voucher = [(ticket_body, rgba("#FF7A45")), (dashes, rgba(WHITE))]
    card = union(box_outline(5, 7, 19, 17, 2, 1.6), box(5, 10, 19, 11.8))
    alipay = [(box(0, 0, 24, 24, 5), rgba("#1677FF")), (card, rgba(WHITE))]
    bubble = union(disc(12, 11, 6.5), polygon([(8, 15), (7, 19.5), (12, 16.5)]))
    wx = [(box(0, 0, 24, 24, 5), rgba("#22B35E")), (bubble, rgba(WHITE)),
          (union(disc(9.5, 11, 1.1), disc(14.5, 11, 1.1)), rgba("#22B35E"))]
    stars = [(disc(12, 12, 11), rgba("#FFB400")), (star(12, 12.6, 7.5, 3.2), rgba(WHITE))]
    wallet = [(box(1, 4, 19, 17, 3), rgba(PURPLE)), (box(12, 8.5, 19, 12.5, 2), rgba("#A48CF2")),
              (disc(15, 10.5, 1.2), rgba(WHITE))]
    normal = [(ring(10, 10, 8.5, 1.5), rgba("#CCCCCC"))]
    selected = [(disc(10, 10, 9), rgba(PURPLE)), (stroke([(5.6, 10.2), (8.6, 13.2), (14.4, 7.2)], 2), rgba(WHITE))]
    return {
        "dor_pay_ptbIcon.png": (24, 24, coin),
        "dor_pay_djqIcon.png": (24, 24, voucher),
        "dor_pay_alipayIcon.png": (24, 24, alipay),
        "dor_pay_wxIcon.png": (24, 24, wx),
        "xw_tabbar_xin.png": (24, 24, stars),
        "dor_pay_titleIcon.png": (20, 20, wallet),
        "dor_pay_btnNormalBg.png": (20, 20, normal),
        "dor_pay_btnSelectedBg.png": (20, 20, selected),
    }


def account_images():
    def tile(colour, glyph):
        return [(box(0, 0, 28, 28, 7), rgba(colour)), (glyph, rgba(WHITE))]
    grid = union(*[box(x, y, x + 6, y + 6, 1.5) for x in (7, 15) for y in (7, 15)])
    return {
        "xw_su_box.png": (28, 28, tile(PURPLE, grid)),
        "xw_su_msg.png": (28, 28, tile("#FF8A3D", envelope(6, 8, 22, 20, 1.8))),
        "xw_su_kefu.png": (28, 28, tile("#3D8BFF", headset(14, 14, 8))),
        "xw_su_order.png": (28, 28, tile("#2DBE74", calendar(7, 6, 21, 22, 1.8))),
        "xw_msg_icon.png": (50, 50, [(disc(25, 25, 25), rgba(PURPLE)), (envelope(13, 16, 37, 34, 2.4),
                                                                       rgba(WHITE))]),
        "xw_noPic.png": (60, 60, [(disc(30, 30, 30), rgba("#E6E6E6")),
                                  (clip(person(30, 33, 16), disc(30, 30, 30)), rgba("#C2C2C2"))]),
        "xw_server_point.png": (8, 8, [(disc(4, 4, 4), rgba(PURPLE)), (disc(4, 4, 1.6), rgba("#C9BBF7"))]),
    }


def navigation_images():
    # A dark chevron with a light edge: it reads on the white bars and on the purple header alike.
    back = [(stroke([(15, 5), (8, 12), (15, 19)], 4.5), rgba(WHITE, 0.85)),
            (stroke([(15, 5), (8, 12), (15, 19)], 2.4), rgba(DARK))]
    more = [(union(disc(5, 12, 2.2), disc(12, 12, 2.2), disc(19, 12, 2.2)), rgba(DARK))]
    return {
        "XW_nav_back.png": (24, 24, back),
        "xw_tab_webMore.png": (24, 24, more),
        "xw_login_subArrow.png": (16, 16, [(stroke([(6, 3.5), (10.5, 8), (6, 12.5)], 2), rgba(GREY))]),
        "xw_login_subArrowDown.png": (16, 16, [(stroke([(3.5, 6), (8, 10.5), (12.5, 6)], 2), rgba(GREY))]),
        "xw_tab_autoArrow.png": (15, 15, [(polygon([(3, 5.5), (12, 5.5), (7.5, 10.5)]), rgba("#666666"))]),
    }


def board_images():
    smile = [(ring(12, 12, 10, 1.7), rgba("#666666")), (disc(8.5, 9.5, 1.4), rgba("#666666")),
             (disc(15.5, 9.5, 1.4), rgba("#666666")),
             (clip(ring(12, 12, 6, 1.6), below(13)), rgba("#666666"))]
    keys = union(*[box(x, y, x + 2.2, y + 2.2, 0.5) for x in (5, 8.5, 12, 15.5) for y in (8.2, 11.6)])
    keyboard = [(box_outline(2, 5, 22, 19, 2.5, 1.6), rgba("#666666")), (keys, rgba("#666666")),
                (box(7, 15, 17, 16.6, 0.8), rgba("#666666"))]
    liked = [(heart(8, 8.5, 14), rgba("#FF5A36"))]
    not_liked = [(minus(heart(8, 8.5, 14), heart(8, 8.3, 9.4)), rgba(GREY))]

    def ribbon(fill, edge):
        return [(box(0, 0, 20, 20, 3), rgba(edge)), (box(1.5, 1.5, 18.5, 18.5, 2), rgba(fill)),
                (star(10, 10.4, 5.5, 2.4), rgba(edge))]

    banner_colour = lambda x: (round(0x61 + (0x9C - 0x61) * x / 360), round(0x37 + (0x7E - 0x37) * x / 360),
                               round(0xE7 + (0xF5 - 0xE7) * x / 360), 1.0)
    banner = [(box(0, 0, 360, 44, 6), banner_colour), (disc(300, 8, 26), rgba(WHITE, 0.12)),
              (disc(340, 40, 18), rgba(WHITE, 0.12)), (disc(40, 46, 22), rgba(WHITE, 0.08)),
              (star(250, 22, 8, 3.4), rgba(WHITE, 0.35)), (star(320, 22, 5, 2.1), rgba(WHITE, 0.3))]
    no_picture = [(box(10, 5, 110, 85, 8), rgba("#F0F0F0")),
                  (box_outline(10, 5, 110, 85, 8, 2), rgba("#DDDDDD")),
                  (disc(80, 30, 9), rgba("#DDDDDD")),
                  (polygon([(22, 75), (48, 40), (66, 62), (76, 52), (98, 75)]), rgba("#D2D2D2"))]
    pad = minus(box(12, 22, 48, 40, 9), disc(22, 31, 2.2), disc(38, 28, 2), disc(42, 33, 2))
    game_place = [(box(0, 0, 60, 60, 10), rgba("#EDEDED")), (pad, rgba("#C8C8C8"))]
    return {
        "xw_tab_emoji0.png": (24, 24, smile),
        "xw_tab_emoji1.png": (24, 24, keyboard),
        "xw_tab_ping_good0.png": (16, 16, not_liked),
        "xw_tab_ping_good1.png": (16, 16, liked),
        "xw_tab_ping_gold1.png": (20, 20, ribbon("#EFE9FF", PURPLE)),
        "xw_tab_ping_gold2.png": (20, 20, ribbon("#FFF3DD", "#E6A04D")),
        "xw_tab_ping_gold3.png": (20, 20, ribbon("#FFE7BF", "#D9822B")),
        "xw_tab_ping_topPic.png": (360, 44, banner),
        "xw_tab_noPic.png": (120, 95, no_picture),
        "xw_tab_gamePlace.png": (60, 60, game_place),
    }


def coupon_images():
    def coupon(width, height, split, stub):
        notches = [disc(split, 0, 6), disc(split, height, 6)]
        card = minus(box(0, 0, width, height, 6), *notches)
        dashes = union(*[box(split - 0.6, y, split + 0.6, y + 4) for y in range(9, height - 9, 7)])
        return [(card, rgba(WHITE)), (clip(card, left_of(split)), stub),
                (dashes, rgba("#E5E5E5"))]
    return {
        "xw_su_couponCellBg.png": (360, 80, coupon(360, 80, 92, rgba("#FFF1EB"))),
        "xw_tab_myCouponBg1.png": (360, 84, coupon(360, 84, 98, rgba(PURPLE))),
        "xw_tab_myCouponBg0.png": (360, 84, coupon(360, 84, 98, rgba("#BDBDBD"))),
    }


def all_images():
    images = {}
    for part in (tab_icons, helper_images, pay_images, account_images, navigation_images, board_images,
                 coupon_images):
        images.update(part())
    return images


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "publisher", "resources", "XWSDK.bundle")
    os.makedirs(out, exist_ok=True)
    for name, (width, height, layers) in sorted(all_images().items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(render(width, height, layers))
    print("wrote %d images to %s" % (len(all_images()), os.path.normpath(out)))


if __name__ == "__main__":
    main()
