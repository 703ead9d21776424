#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Every geometry of every layer is one that GEOS takes: for every fixture
# and for a few hundred generated cards (realistic ones and ones of stored
# values over their whole range; lines of one written point are common on
# both), each feature's geometry is valid (OGR_G_IsValid, GEOS behind it),
# a point's coordinates are numbers, GeoPandas (through Fiona, as on
# Debian 12, with Shapely) reads every layer with the layer's count and
# takes every geometry as valid, and a spatial filter, which GEOS applies
# to every line it does not contain, reads every layer to its end. On the
# card of one-point parts, `ogr2ogr -spat` onto the track exits 0 with the
# track's line in its output. Lines due north or due east keep their parts.
#   valid_geometries.py FIXGEN DATA_DIR CARDS     (GDAL_DRIVER_PATH set)
import math
import os
import random
import subprocess
import sys
import tempfile

import fiona
import geopandas
from osgeo import gdal, ogr

gdal.UseExceptions()
fiona.supported_drivers["RL90FSH"] = "r"
fixgen, data, cards = sys.argv[1], sys.argv[2], int(sys.argv[3])
bad = []
seen = {"features": 0, "null lines": 0}


def check(cond, what):
    if not cond:
        bad.append(what)


def check_card(case, path):
    ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
    for lyr in (ds.GetLayer(i) for i in range(ds.GetLayerCount())):
        name = lyr.GetName()
        n = 0
        for f in lyr:
            n += 1
            seen["features"] += 1
            g = f.GetGeometryRef()
            where = "%s %s fid %d" % (case, name, f.GetFID())
            # A route or track with nothing to draw has a null geometry
            # (an empty one stops LIBKML); a point always has one.
            if g is None:
                check(name in ("routes", "tracks"), where + ": no geometry")
                seen["null lines"] += 1
                continue
            check(not g.IsEmpty(), where + ": an empty geometry")
            if g.GetGeometryType() in (ogr.wkbPoint, ogr.wkbPoint25D):
                check(all(math.isfinite(v) for v in g.GetPoint()), where + ": point %s" % g.ExportToWkt())
            check(g.IsValid(), where + ": not valid: %s" % g.ExportToWkt()[:200])
        check(n == lyr.GetFeatureCount(), "%s %s: %d features, count %d" % (case, name, n, lyr.GetFeatureCount()))
        # A filter that contains only a part of the layer: GEOS tests the
        # lines that cross its edge.
        e = lyr.GetExtent(can_return_null=True)
        if e is not None:
            lyr.SetSpatialFilterRect(e[0], e[2], (e[0] + e[1]) / 2, (e[2] + e[3]) / 2)
            try:
                sum(1 for _ in lyr)
            except RuntimeError as x:
                bad.append("%s %s under a spatial filter: %s" % (case, name, x))
            lyr.SetSpatialFilter(None)
        try:
            df = geopandas.read_file(path, layer=name)
        except Exception as x:  # what GeoPandas raises is the finding
            bad.append("%s %s: GeoPandas: %s: %s" % (case, name, type(x).__name__, x))
            continue
        check(len(df) == n, "%s %s: GeoPandas reads %d rows of %d" % (case, name, len(df), n))
        # Shapely calls a missing geometry not valid: the null lines are
        # counted above.
        check(bool(df.geometry.dropna().is_valid.all()), "%s %s: Shapely finds a geometry not valid" % (case, name))


with tempfile.TemporaryDirectory() as work:
    fixtures = 0
    for name in sorted(os.listdir(data)):
        if not name.endswith(".txt") or name.startswith("adm_"):
            continue
        path = os.path.join(work, name[:-4])
        subprocess.run([fixgen, os.path.join(data, name), path], check=True, capture_output=True)
        try:
            gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
        except RuntimeError:
            continue  # a fixture that is no card
        check_card(name[:-4], path)
        fixtures += 1
    rnd = random.Random(25)
    for k in range(cards):
        desc = os.path.join(work, "card.txt")
        path = os.path.join(work, "card%d" % k)
        with open(desc, "w") as d:
            d.write("archive flobs=auto\ngenerate waypoints=%d tracks=%d segments=%d points=%d routes=%d "
                    "route_wpts=%d seed=%d%s\n" % (rnd.randint(0, 4), rnd.randint(1, 4), rnd.randint(1, 4),
                                                   rnd.randint(1, 4), rnd.randint(0, 3), rnd.randint(1, 3), k,
                                                   " values=raw" if k % 2 else ""))
        subprocess.run([fixgen, desc, path], check=True, capture_output=True)
        check_card("card %d (%s)" % (k, open(desc).read().split("\n")[1]), path)
        os.unlink(path)

    # The user's command: the one-point parts' card cut to the box of its
    # track, into a GeoPackage.
    one = os.path.join(work, "one_point_parts")
    out = os.path.join(work, "out.gpkg")
    p = subprocess.run(["ogr2ogr", "-f", "GPKG", "-spat", "10.2", "54.3", "10.25", "54.45", out, one, "tracks"],
                       capture_output=True, text=True)
    check(p.returncode == 0 and "ERROR" not in p.stderr, "ogr2ogr -spat: status %d: %s" % (p.returncode, p.stderr))
    if p.returncode == 0:
        gpkg = gdal.OpenEx(out)
        got = [f.GetGeometryRef().ExportToWkt() for f in gpkg.GetLayer(0)]
        check(len(got) == 1 and got[0].startswith("MULTILINESTRING ((10.215"), "ogr2ogr -spat: %s" % got)

    # Lines along one meridian or one parallel are lines: a track with a
    # segment of 3 points due north on one easting and one of 2 points due
    # east on one northing, a route of 2 waypoints due east and one due
    # north. Each keeps every part, with its points.
    straight = os.path.join(work, "straight_lines")
    with open(straight + ".txt", "w") as d:
        d.write("""archive flobs=1
flob
tmeta guid=0-7-0-1 name="Meridian" segs=0-7-1-1,0-7-1-2
tseg guid=0-7-1-1
pt north=100000000 east=20000000
pt north=100001000 east=20000000
pt north=100002000 east=20000000
tseg guid=0-7-1-2
pt north=100002000 east=20000000
pt north=100002000 east=20004000
route guid=0-8-0-1 name="Parallel" cmt="" guids=0-8-1-1,0-8-1-2
hdr2
rpt sym=1
rpt sym=2
hdr3
rwpt guid=0-8-1-1 north=100000000 east=20000000 name="West" cmt=""
rwpt guid=0-8-1-2 north=100000000 east=20005000 name="East" cmt=""
route guid=0-8-0-2 name="Meridian" cmt="" guids=0-8-1-1,0-8-1-3
hdr2
rpt sym=1
rpt sym=2
hdr3
rwpt guid=0-8-1-1 north=100000000 east=20000000 name="South" cmt=""
rwpt guid=0-8-1-3 north=100003000 east=20000000 name="North" cmt=""
""")
    subprocess.run([fixgen, straight + ".txt", straight], check=True, capture_output=True)
    check_card("straight_lines", straight)
    ds = gdal.OpenEx(straight, gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
    tracks = [f.GetGeometryRef().Clone() for f in ds.GetLayerByName("tracks")]
    check(len(tracks) == 1 and tracks[0].GetGeometryType() in (ogr.wkbMultiLineString, ogr.wkbMultiLineString25D),
          "straight lines: the track %s" % [g.ExportToWkt() for g in tracks])
    if len(tracks) == 1:
        parts = [tracks[0].GetGeometryRef(i) for i in range(tracks[0].GetGeometryCount())]
        check([p.GetPointCount() for p in parts] == [3, 2], "straight lines: the track's parts %s" % tracks[0].ExportToWkt())
        if len(parts) == 2:
            check(len({p[0] for p in parts[0].GetPoints()}) == 1 and len({p[1] for p in parts[0].GetPoints()}) == 3,
                  "straight lines: the track's first part is not due north: %s" % parts[0].ExportToWkt())
            check(len({p[1] for p in parts[1].GetPoints()}) == 1 and len({p[0] for p in parts[1].GetPoints()}) == 2,
                  "straight lines: the track's second part is not due east: %s" % parts[1].ExportToWkt())
    routes = {f.GetField("name"): f.GetGeometryRef().Clone() for f in ds.GetLayerByName("routes")}
    for name, due in (("Parallel", 1), ("Meridian", 0)):
        g = routes.get(name)
        check(g is not None and g.GetGeometryType() in (ogr.wkbLineString, ogr.wkbLineString25D) and
              g.GetPointCount() == 2 and g.GetPoint(0)[due] == g.GetPoint(1)[due] and
              g.GetPoint(0)[1 - due] != g.GetPoint(1)[1 - due],
              "straight lines: route %s: %s" % (name, g.ExportToWkt() if g is not None else None))

print("%d fixtures and %d generated cards: %d features (%d null lines), %d problems" %
      (fixtures, cards, seen["features"], seen["null lines"], len(bad)))
for b in bad[:40]:
    print("FAIL", b)
sys.exit(1 if bad else 0)
