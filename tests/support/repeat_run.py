#!/usr/bin/env python3
"""Plays a game folder twice in the player with one seed under the fixed step and fails unless both last
frames are the same bytes. With --other-seed, a third run with that seed must give a different frame (the
seed reaches the game's random numbers)."""

import argparse
import os
import subprocess
import sys
import tempfile


def play(player, game, frames, seed, size, screenshot):
    command = [player, game, "--frames", str(frames), "--seed", str(seed), "--size", size,
               "--screenshot", screenshot]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    if result.returncode != 0:
        sys.stdout.write(result.stdout.decode(errors="replace")[-4000:])
        raise SystemExit("%s ended with status %d" % (" ".join(command), result.returncode))
    with open(screenshot, "rb") as shot:
        return shot.read()


def first_difference(a, b):
    for index, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return index
    return min(len(a), len(b))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--player", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--frames", type=int, default=40)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--other-seed", type=int)
    parser.add_argument("--size", default="96x144")
    args = parser.parse_args()

    name = os.path.basename(os.path.normpath(args.game))
    with tempfile.TemporaryDirectory(prefix="repeat-" + name + "-") as folder:
        shots = [play(args.player, args.game, args.frames, args.seed, args.size,
                      os.path.join(folder, "run%d.png" % run)) for run in (1, 2)]
        if shots[0] != shots[1]:
            raise SystemExit("%s: two runs with seed %d differ (%d and %d bytes, first difference at byte %d)"
                             % (name, args.seed, len(shots[0]), len(shots[1]),
                                first_difference(shots[0], shots[1])))
        if args.other_seed is not None:
            other = play(args.player, args.game, args.frames, args.other_seed, args.size,
                         os.path.join(folder, "other.png"))
            if other == shots[0]:
                raise SystemExit("%s: seeds %d and %d give the same frame" % (name, args.seed, args.other_seed))
    print("%s: %d frames repeat exactly with seed %d" % (name, args.frames, args.seed))


if __name__ == "__main__":
    main()
