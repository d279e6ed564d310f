"""What the scans of one form share: the sources checked against a list of the places allowed the form, and a
self-test that plants the form in a scratch tree. A scan gives its own scan(root, files) -> {path: [line]} and
scan_text(text) -> [line]."""

import os
import subprocess
import tempfile

from one_writer_scan import root_of_project, source_files


def scan_files(root, files, owners, scan_text):
    """{path: [line]} of the form in the files, the owners' left out."""
    places = {}
    for relative in files:
        if relative in owners:
            continue
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
            lines = scan_text(source.read())
        if lines:
            places[relative] = lines
    return places


def check_listed(root, scan, listed, noun, advice):
    """Every file's places of the form against the list {path: (count, why)}, kept exact both ways."""
    places = scan(root, source_files(root))
    faults = []
    for relative, lines in sorted(places.items()):
        allowed = listed.get(relative, (0, None))[0]
        if len(lines) > allowed:
            faults.append(f"{relative} (lines {', '.join(map(str, lines))}): {len(lines)} {noun} where {allowed} "
                          f"may be; {advice}")
    for relative, (count, why) in sorted(listed.items()):
        if len(places.get(relative, [])) < count:
            faults.append(f"{relative}: {len(places.get(relative, []))} {noun} where the list says {count} ({why}): "
                          f"the list is kept exact")
    for fault in faults:
        print(fault)
    print(f"{len(places)} files of {sum(map(len, places.values()))} {noun}, {len(faults)} faults")
    return not faults


def self_test_planted(scan, scan_text, planted, mentions, listed_file, listed_count, added, noun):
    """Each planted line found on its line wherever it is put, no mention taken for the form, and the line added
    to a listed file counted past the list's count."""
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run(["git", "init", "-q", scratch], check=True)
        for number, line in enumerate(planted):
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
            out.write("void f() {\n" + "\n".join(mentions) + "\n}\n")
        if scan(scratch, [relative]):
            faults.append(f"mentions taken for {noun}: {scan(scratch, [relative])}")
        with open(os.path.join(root_of_project(), listed_file), encoding="utf-8") as source:
            text = source.read()
        if len(scan_text(text + "\n" + added + "\n")) != listed_count + 1:
            faults.append(f"one of the {noun} added to {listed_file} is not counted")
    for fault in faults:
        print(fault)
    print(f"{len(planted)} planted {noun}, {len(mentions)} mentions, {len(faults)} faults")
    return not faults
