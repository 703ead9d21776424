#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Every command of docs/GDAL.md's shell blocks runs as written and exits
# 0 without an error, as the manual says: on the bundled sample and on the
# card of one-point parts (routes and tracks with nothing to draw), each
# command in a folder of its own that holds the card as the manual names
# it (/media/card/ARCHIVE.FSH, ARCHIVE.FSH, TRACK.ADM, and the zips
# upload.zip and card.zip holding ARCHIVE.FSH). A command for an output
# driver that this GDAL does not have (Parquet on Debian 12, as the manual
# says) is not run, and said so.
#   doc_commands.py FIXGEN DATA_DIR SAMPLE_DIR DOC      (GDAL_DRIVER_PATH set)
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

fixgen, data, sample, doc_path = sys.argv[1:5]
failures = []

with open(doc_path) as f:
    blocks = re.findall(r"^```sh\n(.*?)^```", f.read(), re.M | re.S)
commands = [re.sub(r"\s+#.*$", "", l).strip() for b in blocks for l in b.splitlines()]
commands = [c for c in commands if c]
formats = subprocess.run(["ogrinfo", "--formats"], capture_output=True, text=True).stdout
ran = 0

with tempfile.TemporaryDirectory() as work:
    cards = {"sample": os.path.join(sample, "ARCHIVE.FSH")}
    one = os.path.join(work, "one_point_parts.fsh")
    subprocess.run([fixgen, os.path.join(data, "one_point_parts.txt"), one], check=True, capture_output=True)
    cards["one_point_parts"] = one
    for card_name, card in cards.items():
        for k, cmd in enumerate(commands):
            m = re.search(r"-f (\"[^\"]+\"|\S+)", cmd)
            fmt = m.group(1).strip('"') if m else None
            if fmt and not re.search(r"^\s*%s -" % re.escape(fmt), formats, re.M):
                print("not run (no %s driver in this GDAL): %s" % (fmt, cmd))
                continue
            where = os.path.join(work, "%s_%d" % (card_name, k))
            os.makedirs(os.path.join(where, "media", "card"))
            for target in ("media/card/ARCHIVE.FSH", "ARCHIVE.FSH"):
                shutil.copy(card, os.path.join(where, target))
            shutil.copy(os.path.join(sample, "TRACK.ADM"), os.path.join(where, "TRACK.ADM"))
            for z in ("upload.zip", "card.zip"):
                with zipfile.ZipFile(os.path.join(where, z), "w") as zf:
                    zf.write(card, "ARCHIVE.FSH")
            line = cmd.replace("/media/card", "media/card")
            p = subprocess.run(["bash", "-c", line], cwd=where, capture_output=True, text=True)
            ran += 1
            errors = [l for l in p.stderr.splitlines() if "ERROR" in l or "FAILURE" in l]
            if p.returncode != 0 or errors:
                failures.append("%s: %s: exit %d: %s" % (card_name, cmd, p.returncode, p.stderr.strip()[:400]))
            shutil.rmtree(where)

for f in failures:
    print("FAIL", f)
print("%d commands of docs/GDAL.md run %d times, %d failures" % (len(commands), ran, len(failures)))
sys.exit(1 if failures or ran == 0 else 0)
