#!/usr/bin/env python3
"""Plays one script finding's game folder in the player and fails unless it ends with the status it expects.

The folder's `args` file holds the player's options for it (else --frames 150) and its `expect` file the exit
status a sound player ends with (else 0); a signal, a sanitizer's report or another status fails, and so does a
run that takes more processor time than its `seconds` file gives (when there is one: script code that spins shows
there, whatever else the machine runs meanwhile). With
--address-space-mb the player runs under that address-space limit (the optimised build: an allocation sized by
a script's number must fail as a script error there, not end the process). Each run has a data folder of its own,
empty at its start: a finding that counts its starts in the local storage starts from none on every run."""

import argparse
import os
import resource
import shlex
import subprocess
import sys
import tempfile


def read(folder, name, default):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return default
    with open(path) as f:
        return f.read().strip() or default


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--player", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--address-space-mb", type=int, default=0)
    parser.add_argument("--timeout", type=int, default=80)
    args = parser.parse_args()

    options = shlex.split(read(args.folder, "args", "--frames 150"))
    expected = int(read(args.folder, "expect", "0"))
    seconds = float(read(args.folder, "seconds", "0"))

    def limit():
        if args.address_space_mb:
            size = args.address_space_mb << 20
            resource.setrlimit(resource.RLIMIT_AS, (size, size))

    command = [args.player, os.path.abspath(args.folder)] + options
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with tempfile.TemporaryDirectory(prefix="finding-data-") as data:
        environment = dict(os.environ, XDG_DATA_HOME=data)
        try:
            result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=args.timeout,
                                    preexec_fn=limit, env=environment)
        except subprocess.TimeoutExpired:
            raise SystemExit("%s did not end within %d s" % (" ".join(command), args.timeout))
    output = result.stdout.decode(errors="replace")
    status = result.returncode
    if status != expected or "runtime error:" in output or "ERROR: AddressSanitizer" in output \
            or "ERROR: LeakSanitizer" in output:
        sys.stdout.write(output[-6000:])
        how = "signal %d" % -status if status < 0 else "status %d" % status
        raise SystemExit("%s ended with %s, expected status %d" % (" ".join(command), how, expected))
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    spent = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if seconds and spent > seconds:
        sys.stdout.write(output[-6000:])
        raise SystemExit("%s took %.2f s of processor time, more than %g s" % (" ".join(command), spent, seconds))
    print("%s: status %d as expected" % (os.path.basename(os.path.normpath(args.folder)), status))


if __name__ == "__main__":
    main()
