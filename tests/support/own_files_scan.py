#!/usr/bin/env python3
"""Every way the project's sources remove, rename over or sweep a file, against the short list of places allowed to.

Whatever the engine removes, renames over or sweeps goes through device/linux/OwnFiles (the one rule: whose the file
is, by what the caller can show, never by the form of a name; no link followed, no mount crossed, nothing another
process has open). Every other remove, unlink, unlinkat, rename, renameat, rmdir, nftw or ftw in the sources, and
every copy the store's guard makes over a file, fails this scan unless the list below names its file and how many
there are, with the reason. A new one is found wherever it is added, the file of a listed one included.

--self-test plants one of each kind in a scratch tree and checks that the scan finds every one.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import counted_scan  # noqa: E402
from one_writer_scan import KEYWORDS, arguments, is_call, masked, run, strip  # noqa: E402

# The rule itself.
OWNERS = ("talvik/device/linux/OwnFiles.cpp",)

# path: (count, why)
LISTED = {
    "talvik/device/linux/AtomicFile.cpp": (
        1, "the store's guard: a copy of a store file with other names placed at its name, made only while its lock "
           "shows no other open has the file (openOwnFileIn's keepBytes)"),
    "talvik/net/UrlSession.cpp": (
        2, "a transfer's scratch file in the system's temporary folder, made by mkstemp under a name of its own"),
    "talvik/net/DownloaderAppleImpl.cpp": (
        2, "a cancelled download's resume bytes and a refused body, at the paths the game gave the download"),
    "talvik/device/linux/SecureStore.cpp": (
        1, "the secure store's item file, at the name its key gives inside the store's own folder"),
    "publisher/channel/screens/WebImage.cpp": (
        1, "the image cache's own file, named by the image's address, that failed to load"),
    "bench/anim3d_bench.cpp": (1, "a benchmark: its own scratch file"),
    "bench/hot_update_bench.cpp": (4, "benchmarks: their own scratch storages, emptied before and after each run"),
    "extensions/particle-universe/PUMaterial.cpp": (
        1, "a walk that only collects the material files of a folder: it removes nothing"),
    "fuzz/targets/FuzzInput.h": (1, "fuzzers: the scratch files of the input under test"),
    "fuzz/targets/assets_unzip.cpp": (1, "a fuzzer: its own scratch folder"),
    "fuzz/targets/localstorage.cpp": (1, "a fuzzer: its own scratch folder"),
    "fuzz/targets/pu_material.cpp": (2, "a fuzzer: the scratch file of the input under test"),
}

NAMES = r"unlinkat|unlink|renameat2|renameat|rename|rmdir|nftw|ftw|remove_all|remove|copyExisting"
CALL = re.compile(r"\b(" + NAMES + r")\s*\(")


def scan_text(text):
    """[line] of every removal or replacement in the source text (comments and strings left out)."""
    code = strip(text)
    blank = masked(code)
    lines = []
    for match in CALL.finditer(blank):
        name = match.group(1)
        before = blank[:match.start()].rstrip()
        qualified = before.endswith("::")
        if name in ("remove", "remove_all") and not qualified:
            continue  # a member or a container's remove: the file's is always qualified (std::, ::, fs::)
        if name == "copyExisting":
            # The guard's copy over a store file, wherever it is called (not where it is declared).
            if re.search(r"\b(bool|void|int)\s*$", before):
                continue
        elif qualified and re.search(r"(\w*)$", before[:-2].rstrip()).group(1) in KEYWORDS:
            pass  # return ::unlink(...)
        elif not is_call(blank, match.start()):
            continue
        if name == "remove" and before.endswith("std::") and not before.endswith("filesystem::"):
            # std::remove(first, last, value) is the algorithm: the file's takes one argument.
            if len(arguments(code, match.end() - 1)) != 1:
                continue
        lines.append(code.count("\n", 0, match.start()) + 1)
    return lines


def check(root):
    return counted_scan.check(root, scan_text, OWNERS, LISTED, "removals or replacements",
                              "the engine removes, renames over and sweeps through device/linux/OwnFiles.h")


# Removals and replacements as a new one might be written; each must be found.
PLANTED = [
    "std::remove(path.c_str());",
    "if (::remove(name) != 0) return;",
    "return ::unlink(from.c_str()) == 0;",
    "::unlink(path.c_str());",
    "unlinkat(dir, name, 0);",
    "::unlinkat(dir, name.c_str(), AT_REMOVEDIR);",
    "std::rename(from.c_str(), to.c_str());",
    "::renameat(a, from, b, to);",
    "renameat2(a, from, b, to, RENAME_EXCHANGE);",
    "::rmdir(folder.c_str());",
    "nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);",
    "std::filesystem::remove(file, error);",
    "fs::remove_all(folder);",
    "std::filesystem::rename(a, b);",
    "return copyExisting(dir, name.c_str(), made.fd());",
]
# Mentions that remove nothing, which the scan must pass over.
MENTIONS = [
    "// std::remove(path.c_str());",
    "/* ::unlink(path) */",
    'log("rename(%s)", path);',
    "tree.remove(relative);",
    "_tree.rename(from, to, false, why);",
    "items.erase(std::remove(items.begin(), items.end(), item), items.end());",
    "container->remove(component);",
    "bool rename(const std::string& from, const std::string& to);",
    "bool FolderTree::rename(const std::string& from, const std::string& to) const {",
    "removeOwn(dir, name, Whose::RECORDED);",
]


def self_test():
    return counted_scan.self_test(scan_text, OWNERS, LISTED, PLANTED, MENTIONS, "talvik/net/UrlSession.cpp",
                                  "void g(const char* p) { ::unlink(p); }", "removals or replacements")


if __name__ == "__main__":
    run(check, self_test)
