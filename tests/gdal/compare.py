#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The GDAL drivers give the values that the programs write: for every
# fixture, each feature is compared with brinecast's GPX and CSV documents
# (or keelread's CSV lines), digit for digit where a document has the
# digits. A fixture that a program refuses must not open either, but for
# an archive cut short: it opens with a warning and the records of the
# FLOBs it holds, compared with brinecast's documents of those FLOBs; an
# ADM file that keelread reads whole must open, and one cut short opens
# with keelread's report of what it left out as warnings (a file that
# opens though keelread leaves parts out warns). Every layer also keeps GDAL's
# promises: its count is the features it gives, GetFeature has nothing
# outside [0, count) and does not move the sequential reading, and its
# extent is its features' extremes.
#
#   compare.py FIXGEN BRINECAST KEELREAD DATA_DIR     (GDAL_DRIVER_PATH set)
import math
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from osgeo import gdal, ogr

gdal.UseExceptions()
fixgen, brinecast, keelread, data = sys.argv[1:5]
NS = {"g": "http://www.topografix.com/GPX/1/1"}
failures = []
compared = {"fsh": 0, "adm": 0}

# What the drivers say, kept to check that a file with parts left out says so.
messages = []
gdal.PushErrorHandler(lambda cls, no, msg: messages.append((cls, msg)))


def check(cond, what):
    if not cond:
        failures.append(what)


def run(prog, args, path):
    with open(path, "rb") as f:
        p = subprocess.run([prog] + args, stdin=f, capture_output=True)
    return p.returncode, p.stdout, p.stderr


def value(f, field):
    """A field's value; None when it is null or unset."""
    return f.GetField(field) if f.IsFieldSetAndNotNull(field) else None


def number_is(v, text, fmt, none=(None,)):
    """The kind first, then the digits: a null only where the document
    writes its no-value text, a number (never a NaN, never a text) only
    where it writes a number, with the same digits."""
    if v is None:
        return text in none
    if isinstance(v, str) or (isinstance(v, float) and math.isnan(v)):
        return False
    return text not in none and fmt % v == text


def shown(v):
    """A value for a message: its kind where that is what differs."""
    return "null" if v is None else "NaN" if isinstance(v, float) and math.isnan(v) else repr(v)


def cm(depth):
    """A depth in metres as the listing's centimetres; a null or NaN stays one."""
    return depth if depth is None or math.isnan(depth) else round(depth * 100)


def time_text(f, field):
    if not f.IsFieldSetAndNotNull(field):
        return None
    y, mo, d, h, mi, s, _ = f.GetFieldAsDateTime(field)
    return "%04d-%02d-%02dT%02d:%02d:%02dZ" % (y, mo, d, h, mi, int(s))


def check_layer(case, lyr):
    """Count, FIDs at the edges and extent; returns the features in order."""
    feats = list(lyr)
    where = "%s %s" % (case, lyr.GetName())
    n = lyr.GetFeatureCount()
    check(n == len(feats), where + ": count %d, %d features read" % (n, len(feats)))
    check([f.GetFID() for f in feats] == list(range(len(feats))), where + ": FIDs are not 0, 1, ...")
    for fid in (-1, n, n + 1):
        check(lyr.GetFeature(fid) is None, where + ": a feature at FID %d of %d" % (fid, n))
    for fid in {0, len(feats) - 1} if feats else ():
        got = lyr.GetFeature(fid)
        check(got is not None and got.Equal(feats[fid]), where + ": GetFeature(%d) is not the feature read" % fid)
    # A random read in the middle of sequential reading leaves the
    # sequential cursor where it was: each feature of a second pass is
    # read between random reads of other features.
    if feats:
        lyr.ResetReading()
        step = max(1, n // 16)
        for i in range(n):
            if i < 16 or i % step == 0:
                for fid in ((i * 7 + 3) % n, n - 1 - i):
                    got = lyr.GetFeature(fid)
                    check(got is not None and got.Equal(feats[fid]), where + ": GetFeature(%d) after %d features read is not the feature read" % (fid, i))
            got = lyr.GetNextFeature()
            if got is None or not got.Equal(feats[i]):
                check(False, where + ": feature %d read after random reads is not the one read before" % i)
                break
        lyr.ResetReading()
    boxes = [g.GetEnvelope() for g in (f.GetGeometryRef() for f in feats) if g is not None and not g.IsEmpty()]
    extent = lyr.GetExtent(can_return_null=True)
    if boxes:
        want = (min(b[0] for b in boxes), max(b[1] for b in boxes), min(b[2] for b in boxes), max(b[3] for b in boxes))
        check(extent is not None and tuple(extent) == want, where + ": extent %r, features span %r" % (extent, want))
    else:
        check(extent is None, where + ": extent %r without any geometry" % (extent,))
    return feats


def compare_points(case, feats, elems, decimals, timed):
    check(len(feats) == len(elems), "%s: %d features, %d in the document" % (case, len(feats), len(elems)))
    for f, e in zip(feats, elems):
        compared["fsh"] += 1
        g = f.GetGeometryRef()
        where = "%s fid %d" % (case, f.GetFID())
        fmt = "%%.%df" % decimals
        check(number_is(g.GetY(), e.get("lat"), fmt), where + " lat %r vs %s" % (g.GetY(), e.get("lat")))
        check(number_is(g.GetX(), e.get("lon"), fmt), where + " lon %r vs %s" % (g.GetX(), e.get("lon")))
        ele = e.find("g:ele", NS)
        depth = value(f, "depth_m")
        # The depth is the point's Z and the field ele, the elevation that
        # the document writes; a point without a depth has Z 0, ele null.
        z, z_ele = g.GetZ() if g.Is3D() else None, value(f, "ele")
        check(g.Is3D() and (z_ele is None if depth is None else z_ele == z == -depth) and
              (depth is not None or str(z) == "0.0"),
              where + " Z %s, ele %s, depth %s" % (shown(z), shown(z_ele), shown(depth)))
        if timed or depth is not None:
            check(number_is(z_ele, None if ele is None else ele.text, "%.1f"),
                  where + " ele %s vs %s" % (shown(z_ele), None if ele is None else ele.text))
        if timed:  # waypoints write ele only with a depth
            check(number_is(None if depth is None else -depth, None if ele is None else ele.text, "%.1f"),
                  where + " depth %s vs ele %s" % (shown(depth), None if ele is None else ele.text))
        elif depth is not None:  # track points always write one (0.0 without a depth)
            check(number_is(-depth, ele.text, "%.1f"), where + " depth %s vs ele %s" % (shown(depth), ele.text))
        if timed:
            # Day 0 at 00:00:00 is the unit's "no time": null, and only it.
            t = e.find("g:time", NS).text
            got = time_text(f, "time")
            if t == "1970-01-01T00:00:00Z":
                check(got is None, where + " time %s at the unit's zero instant, not null" % got)
            else:
                check(got == t, where + " time %s vs %s" % (got, t))
            for field, tag in (("name", "name"), ("cmt", "cmt")):
                text = e.find("g:" + tag, NS).text or ""
                v = value(f, field)
                if text == "":
                    check(v in (None, ""), where + " %s %r, the document has none" % (field, v))
                    continue
                # The document keeps at most 63 bytes of a text.
                check(isinstance(v, str) and (v.startswith(text) if len(text.encode()) >= 56 else v == text),
                      where + " %s %r vs %r" % (field, v, text))


def cut_archive_reference(case, path):
    """An archive that brinecast refuses may open when it is cut short: then
    with a warning, and with the records of the FLOBs that it holds, which
    brinecast gives for the same file with its header's FLOB count set to
    the FLOBs the driver read. Returns that file, or None."""
    warnings = []
    gdal.PushErrorHandler(lambda cls, no, msg: warnings.append((cls, msg)))
    try:
        ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
    except RuntimeError:
        return None
    finally:
        gdal.PopErrorHandler()
    check(any(cls == gdal.CE_Warning and "cut short" in msg for cls, msg in warnings),
          "%s: brinecast refuses it, the driver opens it without a warning that it is cut short" % case)
    flobs = int(ds.GetMetadataItem("FLOBS_READ"))
    if flobs == 0:
        for i in range(ds.GetLayerCount()):
            check(ds.GetLayer(i).GetFeatureCount() == 0, "%s: no FLOB read, features in %s" % (case, ds.GetLayer(i).GetName()))
        return None
    ref = path + ".flobs_read"
    with open(path, "rb") as f:
        b = bytearray(f.read())
    b[16:18] = flobs.to_bytes(2, "little")
    with open(ref, "wb") as f:
        f.write(b)
    return ref


def compare_fsh(case, path):
    status, gpx, _ = run(brinecast, ["-q", "-f", "gpx"], path)
    programs_path = path
    if status != 0:
        programs_path = cut_archive_reference(case, path)
        if programs_path is None:
            return
        status, gpx, _ = run(brinecast, ["-q", "-f", "gpx"], programs_path)
        check(status == 0, "%s: brinecast refuses the FLOBs that the driver read" % case)
        if status != 0:
            return
    _, csv, _ = run(brinecast, ["-q", "-c"], programs_path)
    csv = csv.decode("latin-1")
    ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
    layers = {ds.GetLayer(i).GetName(): check_layer(case, ds.GetLayer(i)) for i in range(ds.GetLayerCount())}
    root = ET.fromstring(gpx)
    compare_points(case + " waypoints", layers["waypoints"], root.findall("g:wpt", NS), 7, True)
    compare_points(case + " route_points", layers["route_points"], root.findall("g:rte/g:rtept", NS), 7, True)
    points = layers["track_points"]
    compare_points(case + " track_points", points, root.findall("g:trk/g:trkseg/g:trkpt", NS), 8, False)
    check(len(layers["routes"]) == len(root.findall("g:rte", NS)), case + " routes")
    check(len(layers["tracks"]) == len(root.findall("g:trk", NS)), case + " tracks")
    for t in layers["tracks"]:
        mine = sum(1 for p in points if p.GetField("track_fid") == t.GetFID())
        check(t.GetField("points") == mine, "%s track %d: points %r, %d track points" %
              (case, t.GetFID(), t.GetField("points"), mine))
    # The GUID counts of the listing's route lines, as the reader cut them.
    guid_cnts = [int(n) for n in re.findall(r"^# route '.*?', guid_cnt = (-?\d+)$", csv, re.M | re.S)]
    check([r.GetField("guid_count") for r in layers["routes"]] == guid_cnts,
          "%s routes: guid_count %r, the listing %r" % (case, [r.GetField("guid_count") for r in layers["routes"]],
                                                       guid_cnts))
    lines = [l for l in csv.splitlines() if l and not l.startswith("#")]
    # Waypoint lines (the waypoint section, then the routes'): depth in
    # centimetres and temperature, N/A for none.
    wpt_lines = [l.split(", ", 6) for l in lines if re.match(r"\d+-\d+-\d+-\d+, ", l)]
    n_wpts = len(layers["waypoints"])
    for kind, feats, cols in (("waypoint", layers["waypoints"], wpt_lines[:n_wpts]),
                              ("route point", layers["route_points"], wpt_lines[n_wpts:])):
        check(len(feats) == len(cols), "%s CSV %s lines %d vs %d" % (case, kind, len(cols), len(feats)))
        for f, c in zip(feats, cols):
            where = "%s %s %d" % (case, kind, f.GetFID())
            depth, tempr = value(f, "depth_m"), value(f, "water_temp_c")
            check(number_is(cm(depth), c[5], "%d", ("N/A",)),
                  where + " depth %s vs %s cm" % (shown(depth), c[5]))
            check(number_is(tempr, c[4], "%.1f", ("N/A",)), where + " temperature %s vs %s" % (shown(tempr), c[4]))
    # Track point lines: depth in centimetres and temperature, written
    # without a no-value test (-1 and 382.2 for none).
    track_lines = [l.split(", ", 11) for l in lines if len(l.split(", ")) >= 12 and l.split(", ")[2].lstrip("-").isdigit()]
    check(len(track_lines) == len(points), case + " CSV track lines %d vs %d" % (len(track_lines), len(points)))
    for f, cols in zip(points, track_lines):
        where = "%s track point %d" % (case, f.GetFID())
        check(number_is(value(f, "track_seg_point_id"), cols[1], "%d"), where + " track_seg_point_id")
        depth, tempr = value(f, "depth_m"), value(f, "water_temp_c")
        check(number_is(cm(depth), cols[6], "%d", ("-1",)), where + " depth %s vs %s cm" % (shown(depth), cols[6]))
        # 382.2 is also the text of a few real temperatures (raw 65530 to 65534).
        check(number_is(tempr, cols[7], "%.1f", ("382.2",) if tempr is None else ()),
              where + " temperature %s vs %s" % (shown(tempr), cols[7]))


def compare_adm(case, path, cut=False):
    """cut: a copy of a track file cut short, which must open with
    keelread's points and its report of what was left out as warnings."""
    status, csv, err = run(keelread, ["-f", "csv"], path)
    cut = cut and status == 0  # cut inside its header, it is refused by both
    rows = [l.split(": ", 1)[1].split(",") for l in csv.decode("latin-1").splitlines() if ": " in l and l[:3].strip().isdigit()]
    del messages[:]
    try:
        ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["ADMTrack"])
    except RuntimeError:
        # The header check may refuse a damaged file that keelread reads,
        # never one that it reads whole, nor one cut short.
        check(not (status == 0 and not err and rows), case + ": keelread reads it whole, the driver refuses it")
        check(not cut, case + ": cut short, the driver refuses it")
        return False
    check(status == 0, case + ": keelread refuses it, the driver opens it")
    if cut:
        want = [l.replace("keelread: ", path + ": ", 1).replace("; none written", "; none read")
                for l in err.decode("latin-1").splitlines()]
        got = [msg for cls, msg in messages if cls == gdal.CE_Warning and "off the globe" not in msg]
        check(got == want, "%s: warnings %r, keelread says %r" % (case, got, want))
    elif err:
        got = [msg for cls, msg in messages if cls == gdal.CE_Warning and "off the globe" not in msg]
        check(got, "%s: keelread says %r, the driver opens it without a warning" % (case, err.decode("latin-1")))
    feats = check_layer(case, ds.GetLayer(0))
    check(len(feats) == len(rows), case + " points %d vs %d" % (len(feats), len(rows)))
    for f, r in zip(feats, rows):
        compared["adm"] += 1
        where = "%s point %d" % (case, f.GetFID())
        g = f.GetGeometryRef()
        check(time_text(f, "time") == (r[0] or None), where + " time")
        for field, col in (("depth_m", 3), ("water_temp_c", 4)):
            v = value(f, field)
            check(number_is(v, r[col], "%.1f", ("nan",)), where + " %s %s vs %s" % (field, shown(v), r[col]))
        # A position off the globe has no geometry (its fields are kept).
        if g is None:
            check(abs(float(r[1])) > 89.99 or abs(float(r[2])) > 179.99, where + " no geometry at %s, %s" % (r[1], r[2]))
            continue
        check(number_is(g.GetY(), r[1], "%.4f") and number_is(g.GetX(), r[2], "%.4f"), where + " position")
        depth, z, z_ele = value(f, "depth_m"), g.GetZ() if g.Is3D() else None, value(f, "ele")
        check(g.Is3D() and (z_ele is None and str(z) == "0.0" if depth is None else z_ele == z == -depth),
              where + " Z %s, ele %s, depth %s" % (shown(z), shown(z_ele), shown(depth)))
    return True


with tempfile.TemporaryDirectory() as work:
    fixtures = adm_opened = 0
    for name in sorted(os.listdir(data)):
        if not name.endswith(".txt"):
            continue
        case = name[:-4]
        path = os.path.join(work, case)
        subprocess.run([fixgen, os.path.join(data, name), path], check=True, capture_output=True)
        if case.startswith("adm_"):
            # A description that cuts the file makes a file cut short.
            with open(os.path.join(data, name)) as d:
                cut = any(l.split()[:1] == ["cut"] for l in d)
            adm_opened += compare_adm(case, path, cut=cut)
        else:
            compare_fsh(case, path)
        fixtures += 1
    # Copies of the samples cut short: the track file at every byte after
    # its header, the archive at every few bytes of its records and around
    # the end of its first FLOB. Each opens with what it holds.
    for name, cuts in (("adm_sample", None),
                       ("sample", list(range(42, 1200, 3)) + list(range(65550, 65600)) + list(range(65578, 66400, 5)))):
        path = os.path.join(work, name)
        whole = open(path, "rb").read()
        for at in cuts or range(45, len(whole)):
            cut_path = "%s_cut%d" % (path, at)
            with open(cut_path, "wb") as f:
                f.write(whole[:at])
            if cuts is None:
                adm_opened += compare_adm("%s cut at %d" % (name, at), cut_path, cut=True)
            else:
                compare_fsh("%s cut at %d" % (name, at), cut_path)
            os.unlink(cut_path)
print("%d fixtures (%d ADM files opened), %d FSH and %d ADM features compared, %d differences" %
      (fixtures, adm_opened, compared["fsh"], compared["adm"], len(failures)))
# Each driver must have been compared, not only the one that opened most.
check(compared["fsh"] > 0, "no FSH feature compared")
check(adm_opened > 0 and compared["adm"] > 0, "no ADM file opened or no ADM feature compared")
for f in failures[:40]:
    print("FAIL", f)
sys.exit(1 if failures else 0)
