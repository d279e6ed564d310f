#!/usr/bin/env python3
"""Reference values for the force field's noise, computed apart from the engine's code.

Gradient noise on the integer lattice with quintic fading, the classic 256-entry permutation (doubled),
the absolute value of each octave's sample, octaves summed with growing frequency and a persistence factor.
Prints the lines the force-field test compares against.
"""

PERM = [
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37,
    240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177,
    33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146,
    158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25,
    63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100,
    109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206,
    59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153,
    101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246,
    97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192,
    214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114,
    67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180,
]
assert sorted(PERM) == list(range(256))
P = PERM * 2

# The twelve edge directions (and four repeats) that the low four hash bits pick.
GRADIENTS = [(1, 1, 0), (-1, 1, 0), (1, -1, 0), (-1, -1, 0), (1, 0, 1), (-1, 0, 1), (1, 0, -1), (-1, 0, -1),
             (0, 1, 1), (0, -1, 1), (0, 1, -1), (0, -1, -1), (1, 1, 0), (0, -1, 1), (-1, 1, 0), (0, -1, -1)]


def smooth(t):
    return ((6 * t - 15) * t + 10) * t ** 3


def mix(a, b, t):
    return (1 - t) * a + t * b


def sample(x, y, z):
    import math
    cx, cy, cz = math.floor(x), math.floor(y), math.floor(z)
    fx, fy, fz = x - cx, y - cy, z - cz
    cx, cy, cz = int(cx) % 256, int(cy) % 256, int(cz) % 256

    def corner(i, j, k):
        h = P[P[P[cx + i] + cy + j] + cz + k] & 15
        g = GRADIENTS[h]
        return g[0] * (fx - i) + g[1] * (fy - j) + g[2] * (fz - k)

    u, v, w = smooth(fx), smooth(fy), smooth(fz)
    x00 = mix(corner(0, 0, 0), corner(1, 0, 0), u)
    x10 = mix(corner(0, 1, 0), corner(1, 1, 0), u)
    x01 = mix(corner(0, 0, 1), corner(1, 0, 1), u)
    x11 = mix(corner(0, 1, 1), corner(1, 1, 1), u)
    return abs(mix(mix(x00, x10, v), mix(x01, x11, v), w))


def octaves(x, y, z, count, frequency, amplitude, persistence):
    total = 0.0
    for _ in range(count):
        total += amplitude * sample(x * frequency, y * frequency, z * frequency)
        amplitude *= persistence
        frequency *= 2
    return total


POINTS = [
    (0.3, 0.6, 0.9, 1, 1.0, 1.0, 1.0),
    (1.25, 2.5, 3.75, 1, 1.0, 1.0, 1.0),
    (0.1, 0.2, 0.7, 2, 1.0, 1.0, 3.0),
    (10.5, -3.25, 0.125, 3, 0.5, 2.0, 0.5),
    (-0.7, 250.3, 511.9, 2, 1.0, 1.0, 1.0),
]

if __name__ == "__main__":
    for x, y, z, n, f, a, p in POINTS:
        print("{%r, %r, %r, %d, %r, %r, %r, %.17g}," % (x, y, z, n, f, a, p, octaves(x, y, z, n, f, a, p)))
