#!/usr/bin/env python3
"""What the scans that count a kind of call against a short list share: the count of each file against the list,
and the self-test that plants calls anywhere and mentions that are none.

A scan gives scan_text(text) -> [line], the files that own the kind (left out), and LISTED: path -> (count, why).
"""

import os
import subprocess
import tempfile

from one_writer_scan import root_of_project, source_files


def scan(root, files, scan_text, owners):
    """{path: [line]} of every file with a call of the kind, the owners left out."""
    places = {}
    for relative in files:
        if relative in owners:
            continue
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
            lines = scan_text(source.read())
        if lines:
            places[relative] = lines
    return places


def check(root, scan_text, owners, listed, noun, rule):
    """Whether every file holds at most the calls the list allows it, and every listed file that many (the list is
    kept exact); the faults printed, rule saying where such calls belong."""
    places = scan(root, source_files(root), scan_text, owners)
    faults = []
    for relative, lines in sorted(places.items()):
        allowed = listed.get(relative, (0, None))[0]
        if len(lines) > allowed:
            faults.append(f"{relative} (lines {', '.join(map(str, lines))}): {len(lines)} {noun} where {allowed} "
                          f"may be; {rule}, anything else is listed here with why")
    for relative, (count, why) in sorted(listed.items()):
        if len(places.get(relative, [])) < count:
            faults.append(f"{relative}: {len(places.get(relative, []))} {noun} where the list says {count} ({why}): "
                          f"the list is kept exact")
    for fault in faults:
        print(fault)
    print(f"{len(places)} files of {sum(map(len, places.values()))} {noun}, {len(faults)} faults")
    return not faults


def self_test(scan_text, owners, listed, planted, mentions, listed_file, added, noun):
    """Each planted call found wherever it is put (a new file, a folder no one listed, a header), no mention taken
    for one, and one added to listed_file counted."""
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run(["git", "init", "-q", scratch], check=True)
        for number, line in enumerate(planted):
            for relative in (f"talvik/new/planted{number}.cpp", f"extensions/x/planted{number}.h",
                             f"app/planted{number}.mm"):
                os.makedirs(os.path.dirname(os.path.join(scratch, relative)), exist_ok=True)
                with open(os.path.join(scratch, relative), "w") as out:
                    out.write("void f() {\n    " + line + "\n}\n")
                places = scan(scratch, [relative], scan_text, owners)
                if places.get(relative) != [2]:
                    faults.append(f"{line!r} in {relative}: found at {places.get(relative)}, not [2]")
        relative = "talvik/mentions.cpp"
        with open(os.path.join(scratch, relative), "w") as out:
            out.write("void f() {\n" + "\n".join(mentions) + "\n}\n")
        if scan(scratch, [relative], scan_text, owners):
            faults.append(f"mentions taken for {noun}: {scan(scratch, [relative], scan_text, owners)}")
        with open(os.path.join(root_of_project(), listed_file), encoding="utf-8") as source:
            text = source.read()
        if len(scan_text(text + "\n" + added + "\n")) != listed[listed_file][0] + 1:
            faults.append(f"one added to {listed_file} is not counted")
    for fault in faults:
        print(fault)
    print(f"{len(planted)} planted {noun}, {len(mentions)} mentions, {len(faults)} faults")
    return not faults
