#!/usr/bin/env python3
"""Every way the project's sources open a file for writing, against the short list of places allowed to.

A file under a game's storage or writable path is written only through device/linux/AtomicFile (its fresh file,
its own files it goes on writing, the store's files through its guard). Every other opening for writing anywhere
in the sources (fopen with "w", "a" or "+", open and its kin with a write flag, a file stream, a store's open, an
image or archive writer) fails this scan unless the list below names its file, its kind and how many there are,
with the reason. A new one is found wherever it is added, the file of an allowed one included.

--self-test plants one writer of each kind in a scratch tree and checks that the scan finds every one.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl", ".m", ".mm")
# The tests write their fixtures as they please; build output is no source.
SKIPPED_TOP = ("tests", "build", "build-asan", "build-tsan")

# (path, kind): (count, why)
ALLOWED = {
    ("talvik/device/linux/AtomicFile.cpp", "open-flags"): (
        3, "the one writer: the fresh file (O_CREAT|O_EXCL|O_NOFOLLOW), a file of its own it goes on writing, and "
           "the store's guard opening SQLite's files"),
    ("talvik/device/linux/AtomicFile.cpp", "fopen-mode"): (
        1, "the one writer: a download's partial file, opened by openOwnFileIn, handed over as a FILE*"),
    ("fuzz/targets/localstorage.cpp", "store-open"): (1, "a fuzzer: the store file under test"),
    ("talvik/runtime/LocalStorage.cpp", "store-open"): (
        1, "the store: its files are made through guardDatabaseFiles (AtomicFile), links at its names removed first"),
    ("talvik/device/FileUtils.cpp", "fopen-mode"): (
        1, "readRegularFile: its callers pass read modes only"),
    ("talvik/net/UrlSession.cpp", "temp-file"): (
        1, "a transfer's scratch file in the system's temporary folder: mkstemp, a name of its own"),
    ("talvik/net/UrlSession.cpp", "fopen-mode"): (
        1, "that scratch file's descriptor as a FILE*"),
    ("tools/player/main.cpp", "open-flags"): (
        1, "the player's standard streams onto /dev/null, no file"),
    ("tools/editor-convert/main.cpp", "fopen-mode"): (1, "a tool: writes the output file it is given"),
    ("tools/jsc/main.cpp", "file-stream"): (1, "a tool: writes the compiled script it is given"),
    ("tools/navbake/main.cpp", "file-stream"): (1, "a tool: writes the baked mesh it is given"),
    ("bench/BenchDirector.h", "fopen-mode"): (1, "benchmarks: their report"),
    ("bench/local_storage_bench.cpp", "store-open"): (1, "a benchmark: its own scratch store"),
    ("bench/local_storage_bench.cpp", "open-flags"): (1, "a benchmark: the synced write its saves are measured against"),
    ("fuzz/seeds/seed_images.cpp", "fopen-mode"): (1, "a build tool: writes the fuzzers' seed files"),
    ("fuzz/seeds/seed_images.cpp", "image-writer"): (2, "a build tool: writes the fuzzers' seed images"),
    ("fuzz/targets/FuzzInput.h", "fopen-mode"): (2, "fuzzers: the input under test as a scratch file"),
    ("fuzz/targets/audio.cpp", "fopen-mode"): (1, "a fuzzer: the input under test as a scratch file"),
    ("fuzz/targets/localstorage.cpp", "file-stream"): (1, "a fuzzer: the store file under test"),
    ("fuzz/targets/manifest.cpp", "fopen-mode"): (1, "a fuzzer: the input under test as a scratch file"),
    ("fuzz/targets/navmesh.cpp", "fopen-mode"): (1, "a fuzzer: the input under test as a scratch file"),
    ("fuzz/targets/obj.cpp", "fopen-mode"): (1, "a fuzzer: the input under test as a scratch file"),
    ("fuzz/targets/skeleton_atlas.cpp", "fopen-mode"): (1, "a fuzzer: the input under test as a scratch file"),
}

WRITE_FLAGS = re.compile(r"\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b")
READ_ONLY_FLAGS = re.compile(r"^\s*(O_[A-Z_]+|\|)(\s*(\|\s*)?O_[A-Z_]+)*\s*$")

# name: (kind, index of the argument that tells whether it writes; None: every call writes)
CALLS = {
    "fopen": ("fopen-mode", 1), "fopen64": ("fopen-mode", 1), "freopen": ("fopen-mode", 1),
    "freopen64": ("fopen-mode", 1), "fdopen": ("fopen-mode", 1), "gzopen": ("archive-writer", 1),
    "gzopen64": ("archive-writer", 1), "gzdopen": ("archive-writer", 1),
    "open": ("open-flags", 1), "open64": ("open-flags", 1), "openat": ("open-flags", 2),
    "openat64": ("open-flags", 2), "openat2": ("open-flags", None), "creat": ("open-flags", None),
    "creat64": ("open-flags", None), "name_to_handle_at": ("open-flags", None),
    "mkstemp": ("temp-file", None), "mkostemp": ("temp-file", None), "mkstemps": ("temp-file", None),
    "mkostemps": ("temp-file", None), "tmpfile": ("temp-file", None), "tmpfile64": ("temp-file", None),
    "sqlite3_open": ("store-open", None), "sqlite3_open16": ("store-open", None),
    "sqlite3_open_v2": ("store-open", 2),
    "png_image_write_to_file": ("image-writer", None), "png_image_write_to_stdio": ("image-writer", None),
    "jpeg_stdio_dest": ("image-writer", None), "TIFFOpen": ("image-writer", 1), "TIFFOpenW": ("image-writer", 1),
    "TIFFFdOpen": ("image-writer", 2), "TIFFClientOpen": ("image-writer", 1), "TIFFClientOpenExt": ("image-writer", 1),
    "TIFFWriteScanline": ("image-writer", None), "TIFFWriteEncodedStrip": ("image-writer", None),
    "WebPSave": ("image-writer", None), "EGifOpenFileName": ("image-writer", None),
    "EGifOpenFileHandle": ("image-writer", None), "EGifOpen": ("image-writer", None),
    "stbi_write_png": ("image-writer", None), "stbi_write_jpg": ("image-writer", None),
    "zipOpen": ("archive-writer", None), "zipOpen64": ("archive-writer", None), "zipOpen2": ("archive-writer", None),
    "zipOpen2_64": ("archive-writer", None), "zipOpen3": ("archive-writer", None),
    "archive_write_open_filename": ("archive-writer", None), "archive_write_open_fd": ("archive-writer", None),
    "copy_file": ("file-copy", None), "copy_symlink": ("file-copy", None),
}
# Types whose every use opens (or may open) a file for writing.
STREAM_TYPES = re.compile(r"\b(basic_ofstream|basic_fstream|basic_filebuf|ofstream|wofstream|fstream|wfstream|filebuf)\b")
CALL = re.compile(r"\b(" + "|".join(CALLS) + r")\s*\(")
# What may stand before a call's name: the global or a standard namespace (another's is some class's open).
QUALIFIERS = ("", "std", "filesystem", "fs")
KEYWORDS = {"return", "else", "case", "throw", "co_return", "do"}


def strip(text):
    """The text with comments blanked and preprocessor lines removed (line breaks kept), strings kept."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if at_line_start and c == "#":
            # A directive (an include names headers, not calls); continued lines go with it.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
            continue
        if c == 'R' and text.startswith('R"', i):
            delim_end = text.find("(", i + 2)
            closing = ")" + text[i + 2:delim_end] + '"'
            end = text.find(closing, delim_end)
            end = n if end < 0 else end + len(closing)
            out.append(text[i:end])
            i = end
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
            continue
        if c == "\n":
            at_line_start = True
        out.append(c)
        i += 1
    return "".join(out)


def masked(code):
    """The code with every string's and character's content blanked, so that no name inside one is taken for code."""
    return re.sub(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', lambda m: m.group(0)[0] + " " * (len(m.group(0)) - 2)
                  + m.group(0)[-1], code)


def is_call(code, start):
    """Whether the name at start is called as the system's (not a member, another class's, or a declaration)."""
    before = code[:start].rstrip()
    if before.endswith(".") or before.endswith("->"):
        return False
    if before.endswith("::"):
        qualifier = re.search(r"(\w*)$", before[:-2].rstrip()).group(1)
        return qualifier in QUALIFIERS
    declared = re.search(r"(\w+)\s*[*&]*$", before)
    return not declared or declared.group(1) in KEYWORDS


def arguments(text, start):
    """The call's arguments from the opening parenthesis at start, split at the top level."""
    depth, args, current, i = 0, [], [], start
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            current.append(text[i:j + 1])
            i = j + 1
            continue
        if c in "([{":
            depth += 1
            if depth == 1:
                i += 1
                continue
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append("".join(current).strip())
                return args
        elif c == "," and depth == 1:
            args.append("".join(current).strip())
            current = []
            i += 1
            continue
        current.append(c)
        i += 1
    return args


def resolved(argument, code):
    """The flags with each constant the file defines (name = O_... ;) put in its place."""
    def value(match):
        defined = re.search(r"\b" + match.group(0) + r"\s*=\s*([^;]+);", code)
        return defined.group(1) if defined and "O_" in defined.group(1) else match.group(0)
    return re.sub(r"\b(?!O_)[A-Za-z_]\w*\b", value, argument)


def writes(kind, argument, code=""):
    """Whether a call of the kind with that telling argument may write (an argument not known: yes)."""
    if argument is None:
        return True
    literal = re.fullmatch(r'\s*"([^"]*)"\s*', argument)
    if kind in ("fopen-mode", "archive-writer", "image-writer"):
        return literal is None or bool(re.search(r"[wa+]", literal.group(1)))
    if kind == "open-flags":
        flags = resolved(argument, code)
        return bool(WRITE_FLAGS.search(flags)) or not READ_ONLY_FLAGS.match(flags)
    if kind == "store-open":
        return "SQLITE_OPEN_READONLY" not in argument
    return True


def scan_text(text):
    """[(kind, line)] of every opening for writing in the source text."""
    code = strip(text)
    blank = masked(code)
    found = []
    for match in CALL.finditer(blank):
        if not is_call(blank, match.start()):
            continue
        kind, index = CALLS[match.group(1)]
        args = arguments(code, match.end() - 1)
        if kind == "open-flags" and index is not None and (
                len(args) <= index or not re.fullmatch(r"[\w\s|~()]+", args[index])):
            continue  # some other open (a library's, a stream's): no flags there
        if (kind == "open-flags" and index is not None and "O_" not in args[index] and not blank[:match.start()].rstrip().endswith("::")
                and re.search(r"\b(?!std\b)[A-Za-z_]\w*::" + match.group(1) + r"\s*\(", blank)):
            continue  # a class of the file calling its own open
        argument = None if index is None else (args[index] if index < len(args) else "")
        if writes(kind, argument, code):
            found.append((kind, code.count("\n", 0, match.start()) + 1))
    for match in STREAM_TYPES.finditer(blank):
        found.append(("file-stream", code.count("\n", 0, match.start()) + 1))
    return found


def source_files(root):
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                                capture_output=True, text=True, check=True).stdout.split("\n")
    except (OSError, subprocess.CalledProcessError):
        # A copy of the sources without their history: every file below the root.
        listed = [os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names]
    for relative in listed:
        if relative.endswith(SOURCE_SUFFIXES) and relative.split("/")[0] not in SKIPPED_TOP:
            yield relative


def scan(root, files):
    counts, places = {}, {}
    for relative in files:
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
            for kind, line in scan_text(source.read()):
                counts[(relative, kind)] = counts.get((relative, kind), 0) + 1
                places.setdefault((relative, kind), []).append(line)
    return counts, places


def check(root):
    counts, places = scan(root, source_files(root))
    faults = []
    for key, count in sorted(counts.items()):
        allowed = ALLOWED.get(key, (0, None))[0]
        if count > allowed:
            lines = ", ".join(str(line) for line in places[key])
            faults.append(f"{key[0]} (lines {lines}): {count} {key[1]} where {allowed} may be; a file under a game's "
                          f"storage is written through device/linux/AtomicFile, anything else is listed here with why")
    for key, (count, why) in sorted(ALLOWED.items()):
        if counts.get(key, 0) < count:
            faults.append(f"{key[0]}: {counts.get(key, 0)} {key[1]} where the list says {count} ({why}): the list is "
                          f"kept exact")
    for fault in faults:
        print(fault)
    print(f"{len(counts)} places of {sum(counts.values())} writers, {len(faults)} faults")
    return not faults


# One writer of each kind, as a new one might be written; each must be found.
PLANTED = [
    ('FILE* f = fopen(path.c_str(), "w");', "fopen-mode"),
    ('FILE* f = std::fopen(path, "ab");', "fopen-mode"),
    ('FILE* f = ::fopen(path, "r+");', "fopen-mode"),
    ('FILE* f = fopen(path, mode);', "fopen-mode"),
    ('FILE* f = fdopen(fd, "wb");', "fopen-mode"),
    ('FILE* f = freopen(path, "a", stdout);', "fopen-mode"),
    ('int fd = ::open(path.c_str(),\n    O_WRONLY | O_CREAT | O_TRUNC, 0644);', "open-flags"),
    ('int fd = open(path, O_RDWR);', "open-flags"),
    ('int fd = openat(dir, name, flags, 0600);', "open-flags"),
    ('int fd = creat(path, 0644);', "open-flags"),
    ('int fd = mkstemp(name);', "temp-file"),
    ('std::ofstream out(path);', "file-stream"),
    ('std::fstream both(path, std::ios::in | std::ios::out);', "file-stream"),
    ('auto s = std::basic_ofstream<char>(path);', "file-stream"),
    ('sqlite3_open(path, &db);', "store-open"),
    ('sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);', "store-open"),
    ('png_image_write_to_file(&image, path, 0, pixels, 0, nullptr);', "image-writer"),
    ('jpeg_stdio_dest(&info, file);', "image-writer"),
    ('TIFF* t = TIFFOpen(path, "w");', "image-writer"),
    ('zipFile z = zipOpen64(path, APPEND_STATUS_CREATE);', "archive-writer"),
    ('gzFile g = gzopen(path, "wb");', "archive-writer"),
    ('std::filesystem::copy_file(from, to);', "file-copy"),
]
# Openings that write nothing, which the scan must pass over.
READERS = [
    'FILE* f = fopen(path, "rb");',
    'int fd = ::open(path, O_RDONLY | O_CLOEXEC);',
    'int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);',
    'std::ifstream in(path);',
    'sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr);',
    'TIFF* t = TIFFClientOpen("x.tif", "r", handle, a, b, c, d, e, f, g);',
    '// FILE* f = fopen(path, "w");',
    '/* std::ofstream out(path); */',
    'log("cannot fopen(%s, \\"w\\")");',
    'archive.open(path);',
    'bool Request::open(const std::string& method, const std::string& url) { return open(method, url); }',
    'void* Library::open(const char* name, std::string* error) { return nullptr; }',
    'void* open(const char* name, std::string* error);',
    '#include <fstream>',
]


def self_test():
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run(["git", "init", "-q", scratch], check=True)
        for number, (line, kind) in enumerate(PLANTED):
            # Anywhere: a new file, a folder no one has listed, beside the allowed writer.
            for folder in ("talvik/new", "publisher/x", "talvik/device/linux"):
                relative = f"{folder}/planted{number}.cpp"
                os.makedirs(os.path.join(scratch, folder), exist_ok=True)
                with open(os.path.join(scratch, relative), "w") as out:
                    out.write("void f() {\n    " + line + "\n}\n")
                found = [k for _, k in scan(scratch, [relative])[0]]
                if found != [kind]:
                    faults.append(f"{line!r} in {folder}: found {found}, not [{kind!r}]")
        relative = "talvik/readers.cpp"
        with open(os.path.join(scratch, relative), "w") as out:
            out.write("void f() {\n" + "\n".join(READERS) + "\n}\n")
        counts = scan(scratch, [relative])[0]
        if counts:
            faults.append(f"readers taken for writers: {counts}")
        # A writer added to a file the list allows one in is found too.
        with open(os.path.join(root_of_project(), "talvik/device/linux/AtomicFile.cpp"), encoding="utf-8") as source:
            atomic = source.read()
        extra = scan_text(atomic + '\nvoid g() { FILE* f = fopen("x", "w"); }\n')
        if len([k for k, _ in extra if k == "fopen-mode"]) != ALLOWED[
                ("talvik/device/linux/AtomicFile.cpp", "fopen-mode")][0] + 1:
            faults.append("a writer added to AtomicFile.cpp is not counted")
    for fault in faults:
        print(fault)
    print(f"{len(PLANTED)} planted writers, {len(READERS)} readers, {len(faults)} faults")
    return not faults


def root_of_project():
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(check_tree, test_itself):
    """A scan's command line: --root to check a tree (the project's by default), --self-test to test the scan."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=root_of_project())
    parser.add_argument("--self-test", action="store_true")
    options = parser.parse_args()
    ok = test_itself() if options.self_test else check_tree(options.root)
    sys.exit(0 if ok else 1)


def main():
    run(check, self_test)


if __name__ == "__main__":
    main()
