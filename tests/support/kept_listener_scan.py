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
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import counted_scan  # noqa: E402
from one_writer_scan import masked, run, strip  # noqa: E402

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


def check(root):
    return counted_scan.check(root, scan_text, OWNERS, LISTED, "removals",
                              "a listener kept to be removed later is kept by runtime/KeptListener.h")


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
    return counted_scan.self_test(
        scan_text, OWNERS, LISTED, PLANTED, MENTIONS, "talvik/scene/graph/Node.cpp",
        "void g(EventDispatcher* d, EventListener* l) { d->removeEventListener(l); }", "removals")


if __name__ == "__main__":
    run(check, self_test)
