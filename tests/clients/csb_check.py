#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Every document csbcast writes, from each ADM fixture and from generated
# track files, checked against the format itself and against keelread:
#
# - it validates against the shipped JSON Schema of GeoJSON CSB 3.1
#   (Debian's python3-jsonschema, draft 2020-12);
# - it holds no NaN or infinity (which Python's json would take), no depth
#   of 0 or less, and times in UTC with Z and no offset, none of which the
#   schema checks;
# - its features are keelread's OSM nodes, in order, with the same
#   [lon, lat] text (longitude first), the same time, and the depth that
#   keelread rounds to one decimal; the nodes left out are exactly those
#   without a depth, with a depth of 0 or less, off the globe or without a
#   time, and csbcast's count of them on standard error says so;
# - a file without any sounding gives no document and status 1;
# - the metadata are those of the vessel file, with the fields csbcast
#   fills in.
#
#   csb_check.py CSBCAST KEELREAD FIXGEN DATA_DIR VESSEL SCHEMA GENERATED
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import jsonschema

csbcast, keelread, fixgen, data, vessel_path, schema_path, generated = sys.argv[1:8]
schema = json.load(open(schema_path))
validator = jsonschema.Draft202012Validator(schema)
vessel = json.load(open(vessel_path))
TIME = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
failures = []


def fail(name, what):
    failures.append(f"{name}: {what}")


def no_constant(c):
    raise ValueError(f"{c} is not JSON")


def osm_nodes(adm):
    r = subprocess.run([keelread], stdin=open(adm, "rb"), capture_output=True)
    if r.returncode != 0:
        return None
    out = r.stdout
    nodes = []
    for n in ET.fromstring(out).iter("node"):
        depth = [t.get("v") for t in n.iter("tag") if t.get("k") == "seamark:sounding"][0]
        nodes.append((n.get("lon"), n.get("lat"), n.get("timestamp"), depth))
    return nodes


def left_out_count(err):
    m = re.search(r"csbcast: (\d+) of (\d+) track points left out: (.*)", err)
    if not m:
        return 0, None
    return int(m.group(1)), int(m.group(2))


def check(name, adm):
    r = subprocess.run([csbcast, "-m", vessel_path], stdin=open(adm, "rb"), capture_output=True)
    err = r.stderr.decode()
    nodes = osm_nodes(adm)
    if nodes is None:
        # A file keelread cannot read at all.
        if r.returncode != 1 or r.stdout:
            fail(name, "keelread refuses it, csbcast does not")
        return 0
    # Which of keelread's nodes must be written, which may (a depth that
    # keelread rounds to 0.0 may lie just above 0) and which must not.
    def verdict(n):
        lon, lat, time, depth = n
        if depth == "nan" or abs(float(lat)) > 90 or abs(float(lon)) > 180 or not time:
            return "out"
        return "in" if float(depth) > 0 else "maybe"

    if r.returncode != 0:
        if r.stdout:
            fail(name, "refused, but wrote to standard output")
        if "holds no sounding" not in err:
            fail(name, f"refused: {err.strip()}")
        if any(verdict(n) == "in" for n in nodes):
            fail(name, "refused, but keelread shows soundings")
        return 0
    text = r.stdout.decode()
    try:
        doc = json.loads(text, parse_constant=no_constant)
        # The numbers as written, to compare them as text.
        raw = json.loads(text, parse_float=str, parse_int=str, parse_constant=no_constant)
    except ValueError as e:
        fail(name, f"not JSON: {e}")
        return 0
    for e in validator.iter_errors(doc):
        fail(name, f"schema: {e.message} at {list(e.absolute_path)}")
    tn, pf = doc["properties"]["trustedNode"], doc["properties"].get("platform", {})
    want = dict(vessel["trustedNode"], convention="GeoJSON CSB 3.1", dataLicense="CC0 1.0",
                navigationCRS="EPSG:4326")
    want.setdefault("verticalReferenceOfDepth", "Unknown")
    if tn != want:
        fail(name, f"trustedNode {tn} is not the vessel file's {want}")
    if pf.get("dataProcessed") is not False:
        fail(name, "platform.dataProcessed is not false")
    if doc["crs"] != {"type": "name", "properties": {"name": "EPSG:4326"}}:
        fail(name, f"crs {doc['crs']}")

    feats, rawfeats = doc["features"], raw["features"]
    k = 0
    skipped = 0
    for n in nodes:
        v = verdict(n)
        here = None
        if k < len(feats):
            c = rawfeats[k]["geometry"]["coordinates"]
            here = (c[0], c[1], feats[k]["properties"]["time"])
        if v == "out" or (v == "maybe" and here != n[:3]):
            skipped += 1
            continue
        if here != n[:3]:
            fail(name, f"feature {k} is {here}, keelread's node is (lon, lat, time) {n[:3]}")
            return len(feats)
        f = feats[k]
        depth = f["properties"]["depth"]
        if not isinstance(depth, (int, float)) or not depth > 0:
            fail(name, f"feature {k}: depth {depth} is not above 0")
        elif abs(depth - float(n[3])) > 0.05 + 1e-9:
            fail(name, f"feature {k}: depth {depth}, keelread's {n[3]}")
        if not TIME.match(f["properties"]["time"]):
            fail(name, f"feature {k}: time {f['properties']['time']} is not UTC with Z")
        k += 1
    if k != len(feats):
        fail(name, f"{len(feats) - k} features more than keelread's soundings")
    out, total = left_out_count(err)
    if out != skipped or (total is not None and total != len(nodes)):
        fail(name, f"standard error says {out} of {total} left out; keelread's nodes give {skipped} of {len(nodes)}")
    return len(feats)


def realistic(rnd, count):
    # A day's track: a walk from a harbour, a point every few seconds,
    # depths over shoals and deeps, some missing or above 0 (the sounder
    # lost the bottom, or an offset set wrong).
    lat, lon = rnd.uniform(-70, 70), rnd.uniform(-179, 179)
    t = rnd.randrange(0, 1 << 30)
    lines = ["adm", 'field type=0x2c text="generated"', f"field type=0x2d int={count} size=4",
             "field type=0x30 int=points size=4"]
    for _ in range(count):
        lat += rnd.uniform(-0.001, 0.001)
        lon += rnd.uniform(-0.001, 0.001)
        t += rnd.randrange(1, 30)
        r = rnd.random()
        depth = "depth=none" if r < 0.1 else f"depth_m={rnd.uniform(-2, 0):.2f}" if r < 0.15 else \
            f"depth_m={rnd.uniform(0, 80):.{rnd.randrange(0, 4)}f}"
        lines.append(f"point pos={lat:.7f},{lon:.7f} ts={t} {depth} tempr_c=12.5")
    return "\n".join(lines) + "\n"


def main():
    work = tempfile.mkdtemp()
    docs = features = 0
    cases = [(f[:-4], open(os.path.join(data, f)).read()) for f in sorted(os.listdir(data))
             if f.startswith("adm_") and f.endswith(".txt")]
    rnd = random.Random(37)
    for i in range(int(generated)):
        n = i % 50
        cases.append((f"raw{i}", f"adm\nfield type=0x2d int={n} size=4\nfield type=0x30 int=points size=4\n"
                                 f"points {n} seed={i + 1}\n"))
        cases.append((f"real{i}", realistic(rnd, rnd.randrange(0, 400))))
    for name, desc in cases:
        txt, adm = os.path.join(work, "in.txt"), os.path.join(work, "in.adm")
        open(txt, "w").write(desc)
        subprocess.run([fixgen, txt, adm], check=True, stdout=subprocess.DEVNULL)
        features += check(name, adm)
        docs += 1
    for f in failures[:40]:
        print(f)
    print(f"{docs} track files, {features} features checked, {len(failures)} faults")
    return 1 if failures else 0


sys.exit(main())
