#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The GDAL drivers give the values that the programs write: for every
# fixture, each feature is compared with brinecast's GPX and CSV documents
# (or keelread's CSV lines), digit for digit where a document has the
# digits. A fixture that a program refuses must not open either.
#
#   compare.py FIXGEN BRINECAST KEELREAD DATA_DIR     (GDAL_DRIVER_PATH set)
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from osgeo import gdal, ogr

gdal.UseExceptions()
fixgen, brinecast, keelread, data = sys.argv[1:5]
NS = {"g": "http://www.topografix.com/GPX/1/1"}
failures = []
compared = [0]


def check(cond, what):
    if not cond:
        failures.append(what)


def run(prog, args, path):
    with open(path, "rb") as f:
        p = subprocess.run([prog] + args, stdin=f, capture_output=True)
    return p.returncode, p.stdout


def layer(ds, name):
    return list(ds.GetLayerByName(name))


def time_text(f, field):
    if not f.IsFieldSetAndNotNull(field):
        return None
    y, mo, d, h, mi, s, _ = f.GetFieldAsDateTime(field)
    return "%04d-%02d-%02dT%02d:%02d:%02dZ" % (y, mo, d, h, mi, int(s))


def compare_points(case, feats, elems, decimals, timed):
    check(len(feats) == len(elems), "%s: %d features, %d in the document" % (case, len(feats), len(elems)))
    for f, e in zip(feats, elems):
        compared[0] += 1
        g = f.GetGeometryRef()
        where = "%s fid %d" % (case, f.GetFID())
        check("%.*f" % (decimals, g.GetY()) == e.get("lat"), where + " lat %r vs %s" % (g.GetY(), e.get("lat")))
        check("%.*f" % (decimals, g.GetX()) == e.get("lon"), where + " lon %r vs %s" % (g.GetX(), e.get("lon")))
        ele = e.find("g:ele", NS)
        if f.IsFieldSetAndNotNull("depth_m"):
            check(ele is not None and "%.1f" % -f.GetField("depth_m") == ele.text, where + " depth")
        elif timed:  # waypoints write ele only with a depth; track points always
            check(ele is None, where + " ele without depth")
        if timed:
            t = e.find("g:time", NS).text
            got = time_text(f, "time")
            check(got == t or (got is None and t == "1970-01-01T00:00:00Z"), where + " time %s vs %s" % (got, t))
            for field, tag in (("name", "name"), ("comment", "cmt")):
                text = e.find("g:" + tag, NS).text or ""
                value = f.GetField(field) or ""
                # The document keeps at most 63 bytes of a text.
                check(value.startswith(text) if len(text.encode()) >= 56 else value == text,
                      where + " %s %r vs %r" % (field, value, text))


def compare_fsh(case, path):
    status, gpx = run(brinecast, ["-q", "-f", "gpx"], path)
    if status != 0:
        try:
            ds = gdal.OpenEx(path, gdal.OF_VECTOR)
            failures.append("%s: brinecast refuses it, the driver opens it" % case)
        except RuntimeError:
            pass
        return
    _, csv = run(brinecast, ["-q", "-c"], path)
    ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
    root = ET.fromstring(gpx)
    compare_points(case + " waypoints", layer(ds, "waypoints"), root.findall("g:wpt", NS), 7, True)
    compare_points(case + " route_points", layer(ds, "route_points"), root.findall("g:rte/g:rtept", NS), 7, True)
    trkpts = root.findall("g:trk/g:trkseg/g:trkpt", NS)
    points = layer(ds, "track_points")
    compare_points(case + " track_points", points, trkpts, 8, False)
    check(len(layer(ds, "routes")) == len(root.findall("g:rte", NS)), case + " routes")
    check(len(layer(ds, "tracks")) == len(root.findall("g:trk", NS)), case + " tracks")
    # Depth in centimetres and temperature from the CSV listing's point lines.
    lines = [l for l in csv.decode("latin-1").splitlines() if l and not l.startswith("#") and l.count(", ") >= 11]
    track_lines = [l.split(", ", 11) for l in lines if len(l.split(", ")) >= 12 and l.split(", ")[2].lstrip("-").isdigit()]
    check(len(track_lines) == len(points), case + " CSV track lines %d vs %d" % (len(track_lines), len(points)))
    for f, cols in zip(points, track_lines):
        where = "%s track point %d" % (case, f.GetFID())
        check(str(f.GetField("seq")) == cols[1], where + " seq")
        if f.IsFieldSetAndNotNull("depth_m"):
            check("%d" % round(f.GetField("depth_m") * 100) == cols[6], where + " depth cm")
        else:
            check(cols[6] == "-1", where + " missing depth")
        if f.IsFieldSetAndNotNull("water_temp_c"):
            check("%.1f" % f.GetField("water_temp_c") == cols[7], where + " temperature")
        else:
            check(cols[7] == "382.2", where + " missing temperature")


def compare_adm(case, path):
    status, csv = run(keelread, ["-f", "csv"], path)
    try:
        ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["ADMTrack"])
    except RuntimeError:
        # The header check may refuse a damaged file that keelread reads.
        return
    check(status == 0, case + ": keelread refuses it, the driver opens it")
    rows = [l.split(": ", 1)[1].split(",") for l in csv.decode("latin-1").splitlines() if ": " in l and l[:3].strip().isdigit()]
    feats = layer(ds, "track_points")
    check(len(feats) == len(rows), case + " points %d vs %d" % (len(feats), len(rows)))
    for f, r in zip(feats, rows):
        compared[0] += 1
        where = "%s point %d" % (case, f.GetFID())
        g = f.GetGeometryRef()
        check(time_text(f, "time") == (r[0] or None), where + " time")
        check("%.4f" % g.GetY() == r[1] and "%.4f" % g.GetX() == r[2], where + " position")
        for field, col in (("depth_m", 3), ("water_temp_c", 4)):
            if f.IsFieldSetAndNotNull(field):
                check("%.1f" % f.GetField(field) == r[col], where + " " + field)
            else:
                check(r[col] == "nan", where + " missing " + field)


with tempfile.TemporaryDirectory() as work:
    opened = 0
    for name in sorted(os.listdir(data)):
        if not name.endswith(".txt"):
            continue
        case = name[:-4]
        path = os.path.join(work, case)
        subprocess.run([fixgen, os.path.join(data, name), path], check=True, capture_output=True)
        if case.startswith("adm_"):
            compare_adm(case, path)
        else:
            compare_fsh(case, path)
        opened += 1
print("%d fixtures, %d features compared, %d differences" % (opened, compared[0], len(failures)))
check(compared[0] > 0, "nothing compared")
for f in failures[:40]:
    print("FAIL", f)
sys.exit(1 if failures else 0)
