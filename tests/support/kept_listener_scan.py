#!/usr/bin/env python3
"""Every removal from the event dispatcher by a pointer, against the short list of places allowed one.

A listener kept to be removed later is kept through runtime/KeptListener.h, which holds it (and its dispatcher):
the dispatcher lets go of its listeners at a reset and when a script removes them all, and a freed listener's
address is where the next one is made, which a removal by a raw pointer kept across frames would take instead.
Every other removeEventListener( or removeEventListenersForTarget( in the sources fails this scan unless the list
below names its file and how many there are, with the reason. A new one is found wherever it is added, the file
of a listed one included.

--self-test plants removals in a scratch tree and checks that the scan finds every one.
"""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from one_writer_scan import masked, root_of_project, run, source_files, strip  # noqa: E402

# The choke point and the dispatcher itself.
OWNERS = ("talvik/runtime/KeptListener.h", "talvik/runtime/EventDispatcher.h", "talvik/runtime/EventDispatcher.cpp")

# path: (count, why)
LISTED = {
    "talvik/scene/graph/Node.cpp": (
        1, "a node's own listeners at its cleanup, by the node itself: no listener pointer is kept"),
    "bench/hot_update_bench.cpp": (
        1, "a benchmark: removes the listener it added in the same function, no reset or script between"),
}

CALL = re.compile(r"\b(removeEventListener|removeEventListenersForTarget)\s*\(")


def scan_text(text):
    """[line] of every removal by pointer in the source text (comments and strings left out)."""
    blank = masked(strip(text))
    return [blank.count("\n", 0, match.start()) + 1 for match in CALL.finditer(blank)]


def scan(root, files):
    places = {}
    for relative in files:
        if relative in OWNERS:
            continue
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
            lines = scan_text(source.read())
        if lines:
            places[relative] = lines
    return places


def check(root):
    places = scan(root, source_files(root))
    faults = []
    for relative, lines in sorted(places.items()):
        allowed = LISTED.get(relative, (0, None))[0]
        if len(lines) > allowed:
            faults.append(f"{relative} (lines {', '.join(map(str, lines))}): {len(lines)} removals where {allowed} "
                          f"may be; a listener kept to be removed later is kept by runtime/KeptListener.h, anything "
                          f"else is listed here with why")
    for relative, (count, why) in sorted(LISTED.items()):
        if len(places.get(relative, [])) < count:
            faults.append(f"{relative}: {len(places.get(relative, []))} removals where the list says {count} ({why}): "
                          f"the list is kept exact")
    for fault in faults:
        print(fault)
    print(f"{len(places)} files of {sum(map(len, places.values()))} removals, {len(faults)} faults")
    return not faults


# Removals as a new one might be written; each must be found.
PLANTED = [
    "_services->eventDispatcher->removeEventListener(_touchListener);",
    "if (events) events->removeEventListener(\n        watch.listener);",
    "Director::getInstance()->getEventDispatcher()->removeEventListener (_keyListener);",
    "dispatcher.removeEventListener(listener.get());",
    "dispatcher->removeEventListenersForTarget(_target, true);",
]
# Mentions that remove nothing, which the scan must pass over.
MENTIONS = [
    "// dispatcher->removeEventListener(listener);",
    "/* removeEventListener(listener) */",
    'log("removeEventListener(%p)", listener);',
    "_kept.reset();",
]


def self_test():
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run(["git", "init", "-q", scratch], check=True)
        for number, line in enumerate(PLANTED):
            # Anywhere: a new file, a folder no one has listed, a header.
            for relative in (f"talvik/new/planted{number}.cpp", f"extensions/x/planted{number}.h",
                             f"app/planted{number}.mm"):
                os.makedirs(os.path.dirname(os.path.join(scratch, relative)), exist_ok=True)
                with open(os.path.join(scratch, relative), "w") as out:
                    out.write("void f() {\n    " + line + "\n}\n")
                places = scan(scratch, [relative])
                if places.get(relative) != [2]:
                    faults.append(f"{line!r} in {relative}: found at {places.get(relative)}, not [2]")
        relative = "talvik/mentions.cpp"
        with open(os.path.join(scratch, relative), "w") as out:
            out.write("void f() {\n" + "\n".join(MENTIONS) + "\n}\n")
        if scan(scratch, [relative]):
            faults.append(f"mentions taken for removals: {scan(scratch, [relative])}")
        # A removal added to a file the list allows one in is found too.
        listed = "talvik/scene/graph/Node.cpp"
        with open(os.path.join(root_of_project(), listed), encoding="utf-8") as source:
            node = source.read()
        extra = scan_text(node + "\nvoid g(EventDispatcher* d, EventListener* l) { d->removeEventListener(l); }\n")
        if len(extra) != LISTED[listed][0] + 1:
            faults.append(f"a removal added to {listed} is not counted")
    for fault in faults:
        print(fault)
    print(f"{len(PLANTED)} planted removals, {len(MENTIONS)} mentions, {len(faults)} faults")
    return not faults


if __name__ == "__main__":
    run(check, self_test)
