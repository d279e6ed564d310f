#!/usr/bin/env python3
"""Writes the assets manager's archive and manifest fixtures, good and hostile, made here.

usage: asset-fixtures.py OUT_DIR
Used by the extension tests (at fixture time) and by tools/fuzz-seeds.py (the fuzz seeds).
"""
import io
import json
import os
import sys
import zipfile


def archive(entries):
    """entries: (name, bytes or None for a directory entry, optional ZipInfo tweak)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for entry in entries:
            name, data = entry[0], entry[1]
            info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = ((0o40755 if data is None else 0o100644) << 16) | (0x10 if data is None else 0)
            if len(entry) > 2:
                entry[2](info)
            z.writestr(info, b"" if data is None else data)
    return out.getvalue()


def link(info):
    info.external_attr = 0o120777 << 16


def bad_crc(data):
    """The archive with the first entry's stored CRC changed in both headers."""
    data = bytearray(data)
    local = data.find(b"PK\x03\x04")
    central = data.find(b"PK\x01\x02")
    for offset in (local + 14, central + 16):
        data[offset] ^= 0xFF
    return bytes(data)


def short_entry(data):
    """The archive with the first entry's uncompressed size made 7 bytes larger in both headers."""
    data = bytearray(data)
    for offset in (data.find(b"PK\x03\x04") + 22, data.find(b"PK\x01\x02") + 24):
        size = int.from_bytes(data[offset:offset + 4], "little") + 7
        data[offset:offset + 4] = size.to_bytes(4, "little")
    return bytes(data)


def zip64(data, entries=None):
    """The archive with a zip64 end record and its locator before the end record, which then defers to them;
    entries, when given, is the count the zip64 record says."""
    end = data.rfind(b"PK\x05\x06")
    listed = int.from_bytes(data[end + 10:end + 12], "little") if entries is None else entries
    size, offset = data[end + 12:end + 16], data[end + 16:end + 20]
    record = (b"PK\x06\x06" + (44).to_bytes(8, "little") + (45).to_bytes(2, "little") * 2 + bytes(8) +
              listed.to_bytes(8, "little") * 2 + size + bytes(4) + offset + bytes(4))
    locator = b"PK\x06\x07" + bytes(4) + end.to_bytes(8, "little") + (1).to_bytes(4, "little")
    return data[:end] + record + locator + data[end:end + 8] + b"\xff" * 12 + data[end + 20:]


def zips():
    good = archive([("dir/", None), ("dir/a.txt", b"unpacked a\n"), ("dir/sub/", None),
                    ("dir/sub/b.txt", b"unpacked b\n"), ("top.txt", b"top\n")])
    return {
        "good.zip": good,
        "zip64.zip": zip64(good),
        "zip64-no-entries.zip": zip64(good, 0),
        "no-dir-entry.zip": archive([("nodir/a.txt", b"a")]),
        "traversal.zip": archive([("../escaped.txt", b"out")]),
        "traversal-back.zip": archive([("ok/", None), ("ok\\..\\..\\escaped.txt", b"out")]),
        "absolute.zip": archive([("/tmp/escaped.txt", b"out")]),
        "drive.zip": archive([("C:escaped.txt", b"out")]),
        "own-name.zip": archive([("project.manifest", b"{}")]),
        "link.zip": archive([("link", b"/etc/passwd", link)]),
        "bad-crc.zip": bad_crc(archive([("crc.txt", b"checked bytes " * 50)])),
        "long-name.zip": archive([("n" * 600, b"long")]),
        "bomb.zip": archive([("bomb.bin", b"\0" * (4 << 20))]),
        "many.zip": archive([("m%d.txt" % i, b"x") for i in range(300)]),
        "not-a-zip.zip": b"PK\x03\x04 this is not an archive",
        "short-entry.zip": short_entry(archive([("short.txt", b"the bytes that are there")])),
    }


def manifests():
    asset = {"md5": "0123456789abcdef0123456789abcdef", "path": "a.png"}
    deep = {"version": "1"}
    for _ in range(600):
        deep = {"n": deep}
    return {
        "good.manifest": json.dumps({
            "packageUrl": "http://127.0.0.1/pkg", "remoteManifestUrl": "http://127.0.0.1/project.manifest",
            "remoteVersionUrl": "http://127.0.0.1/version.manifest", "version": "1.0",
            "groupVersions": {"1": "1.0.1"}, "engineVersion": "3",
            "assets": {"a": asset, "z": dict(asset, compressed=True, path="z.zip")},
            "searchPaths": ["res/", 5, "ext"]}),
        "wrong-types.manifest": json.dumps({
            "version": 5, "packageUrl": ["x"], "assets": {"a": {"md5": 7, "path": None, "compressed": "true",
                                                                 "downloadState": 2.5}, "b": 3},
            "searchPaths": {"a": 1}, "groupVersions": {"g": 1}}),
        "duplicates.manifest": '{"version":"1","version":"2","assets":{"a":{"path":"x"},"a":{"path":"y"}}}',
        "traversal.manifest": json.dumps({
            "version": "2", "assets": {"up": {"md5": asset["md5"], "path": "../up.txt"},
                                       "back": {"md5": asset["md5"], "path": "a\\..\\..\\back.txt"},
                                       "abs": {"md5": asset["md5"], "path": "/tmp/abs.txt"}},
            "searchPaths": ["../outside", "/etc"]}),
        "deep.manifest": json.dumps(deep),
        "non-hex.manifest": json.dumps({"version": "2", "assets": {"a": {"md5": "not-a-digest", "path": "a"}}}),
    }


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in zips().items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    for name, text in manifests().items():
        with open(os.path.join(out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
