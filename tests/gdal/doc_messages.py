#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# What docs/GDAL.md says GDAL prints is what it prints: each case runs a
# command as a user types it (ogrinfo, ogrinfo --debug on) on a file made
# for it and finds the line it names in the output exactly once, with its
# error class (ERROR 1, ERROR 5, Warning 1) or its debug category; and the
# manual holds that line, where numbers and the file's name may differ
# (the manual's FILE, upload.fsh, TRACK.ADM). A debug line printed twice
# (GDAL 3.6 calls a driver's Open after its Identify, and ogrinfo opens a
# file twice, for update and then read-only) fails too.
#   doc_messages.py FIXGEN DATA_DIR DOC       (GDAL_DRIVER_PATH set)
import os
import re
import shutil
import subprocess
import sys
import tempfile

from osgeo import gdal

fixgen, data, doc_path = sys.argv[1:4]
failures = []


def norm(text):
    """Whitespace as one space, numbers as N, no backticks."""
    return re.sub(r"\d+", "N", re.sub(r"\s+", " ", text.replace("`", "")))


with open(doc_path) as f:
    doc = norm(f.read())


def le32(v):
    return v.to_bytes(4, "little")


def adm_header(hdr_tbl=45, entries=1, data_tbl=49, data_entries=0, start_hdr=49, extra=b""):
    h = bytearray(45)
    h[21:25], h[25:29], h[29:33], h[33:37], h[37:41] = (le32(hdr_tbl), le32(entries), le32(data_tbl),
                                                         le32(data_entries), le32(start_hdr))
    return bytes(h) + extra


with tempfile.TemporaryDirectory() as work:
    def fixture(name, as_name):
        path = os.path.join(work, as_name)
        subprocess.run([fixgen, os.path.join(data, name + ".txt"), path], check=True, capture_output=True)
        return as_name

    def raw(name, b):
        with open(os.path.join(work, name), "wb") as f:
            f.write(b)
        return name

    fixture("sample", "upload.fsh")
    fixture("flob_cut_inside", "ARCHIVE.FSH")
    os.mkdir(os.path.join(work, "empty_card"))
    os.makedirs(os.path.join(work, "odd_card", "ARCHIVE.FSH"))  # a folder, not a regular file
    cut_adm = fixture("adm_sample", "cut.adm")
    with open(os.path.join(work, cut_adm), "rb") as f:
        whole = f.read()
    raw("TRACK.ADM", whole[:len(whole) - 2 * 21])  # the last two points cut
    raw("short.bin", b"RL90 FLASH FI" + bytes(7))
    raw("text.gpx", b'<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="x"></gpx>\n' + bytes(40))
    raw("inside.adm", adm_header(hdr_tbl=12))
    raw("area.adm", adm_header(start_hdr=0))
    raw("far.adm", adm_header(hdr_tbl=65536 - 8, entries=3))

    # name | command | the line printed (the file's own name) | the manual's form
    CASES = [
        ("a bound that is no number", ["ogrinfo", "-ro", "-so", "-oo", "MAX_FEATURES=abc", "upload.fsh"],
         "ERROR 5: upload.fsh: MAX_FEATURES=abc is not a whole number of features (decimal digits, at most "
         "18446744073709551615); not opened", None),
        ("a bound the layer passes", ["ogrinfo", "-ro", "-so", "-oo", "MAX_FEATURES=5", "upload.fsh"],
         "ERROR 1: upload.fsh: layer track_points has 7 features, more than MAX_FEATURES=5 allows; not opened", None),
        ("an archive cut short", ["ogrinfo", "-ro", "-so", "ARCHIVE.FSH"],
         "Warning 1: ARCHIVE.FSH: the file is cut short: FLOB 1 ends after 304 of its 65536 bytes and FLOBs 2 to 3 "
         "of the 4 that the header announces are missing; the layers hold the records that lie before the cut", None),
        ("a track file cut short", ["ogrinfo", "-ro", "-so", "TRACK.ADM"],
         "Warning 1: TRACK.ADM: 2 of 6 track points lie beyond the end of the file and are left out", None),
        ("no card", ["ogrinfo", "-ro", "text.gpx"],
         "Unable to open datasource `text.gpx' with the following drivers.",
         "Unable to open datasource ... with the following drivers"),
        ("no card, why", ["ogrinfo", "--debug", "on", "text.gpx"],
         "RL90FSH: text.gpx: not a card: its first 15 bytes are not RL90 FLASH FILE",
         "RL90FSH: FILE: not a card: its first 15 bytes are not RL90 FLASH FILE"),
        ("a short file", ["ogrinfo", "--debug", "on", "short.bin"],
         "RL90FSH: short.bin: not a card: its 20 bytes are fewer than the 28 of the archive header",
         "its 20 bytes are fewer than the 28 of the archive header"),
        ("a folder without an archive", ["ogrinfo", "--debug", "on", "empty_card"],
         "RL90FSH: empty_card: not a card: the folder holds 0 files named ARCHIVE.FSH",
         "the folder holds 0 files named ARCHIVE.FSH"),
        ("a folder whose archive is no file", ["ogrinfo", "--debug", "on", "odd_card"],
         "RL90FSH: odd_card: not a card: its ARCHIVE.FSH is not a regular file", "its ARCHIVE.FSH is not a regular file"),
        ("no track file, why", ["ogrinfo", "--debug", "on", "text.gpx"],
         None, "ADMTrack: FILE: not an ADM track file: its header descriptor table has N entries, not N to N"),
        ("a short track file", ["ogrinfo", "--debug", "on", "short.bin"],
         "ADMTrack: short.bin: not an ADM track file: its 20 bytes are fewer than the 45 of the ADM header",
         "its 20 bytes are fewer than the 45 of the ADM header"),
        ("a table inside the header", ["ogrinfo", "--debug", "on", "inside.adm"],
         "ADMTrack: inside.adm: not an ADM track file: its header descriptor table starts at byte 12, inside the "
         "45-byte header", "its header descriptor table starts at byte 12, inside the 45-byte header"),
        ("a table past 64 KiB", ["ogrinfo", "--debug", "on", "far.adm"],
         "ADMTrack: far.adm: not an ADM track file: its header descriptor table ends after the first 64 KiB",
         "ends after the first 64 KiB"),
        ("a data area inside the header", ["ogrinfo", "--debug", "on", "area.adm"],
         "ADMTrack: area.adm: not an ADM track file: its header data area starts at byte 0, inside the 45-byte header",
         "its header data area starts at byte 0, inside the 45-byte header"),
    ]
    for name, cmd, line, in_doc in CASES:
        p = subprocess.run(cmd, cwd=work, capture_output=True, text=True)
        lines = (p.stdout + p.stderr).splitlines()
        if line is None:  # the line's form only: a number differs
            pattern = in_doc.replace("FILE", cmd[-1])
            n = sum(1 for l in lines if norm(l) == norm(pattern))
        else:
            n = lines.count(line)
        if n != 1:
            failures.append("%s: %s prints %r %d times: %s" % (name, " ".join(cmd), line or in_doc, n,
                                                               "\n  ".join(lines[:12])))
        want = in_doc or line.replace(cmd[-1], {"text.gpx": "FILE"}.get(cmd[-1], cmd[-1]))
        if norm(want) not in doc:
            failures.append("%s: docs/GDAL.md does not say %r" % (name, want))

    # A file that begins with the archive magic, which the archive driver
    # does not take, asked of the ADM driver alone (GDAL's Python).
    gdal.SetConfigOption("CPL_DEBUG", "ON")
    said = []
    gdal.PushErrorHandler(lambda cls, no, msg: said.append(msg))
    magic = raw("magic.bin", b"RL90 FLASH FILE" + bytes(10))
    gdal.OpenEx(os.path.join(work, magic), gdal.OF_VECTOR, allowed_drivers=["ADMTrack"])
    gdal.OpenEx(os.path.join(work, raw("magic45.bin", b"RL90 FLASH FILE" + bytes(40))), gdal.OF_VECTOR,
                allowed_drivers=["ADMTrack"])
    gdal.PopErrorHandler()
    gdal.SetConfigOption("CPL_DEBUG", None)
    want = "ADMTrack: %s: not an ADM track file: it begins with the archive magic" % os.path.join(work, "magic45.bin")
    if said.count(want) != 1:
        failures.append("the archive magic: %r" % said)
    if norm("it begins with the archive magic") not in doc:
        failures.append("docs/GDAL.md does not say: it begins with the archive magic")

for f in failures:
    print("FAIL", f)
print("%d cases, %d failures" % (len(CASES) + 1, len(failures)))
sys.exit(1 if failures else 0)
