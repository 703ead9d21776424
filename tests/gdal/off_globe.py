#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# ADM positions off the globe (a latitude of 114.2 degrees, a longitude
# past -180, as damaged and random files hold them) reach no GDAL writer:
# such a point has a null geometry and keeps its fields, in features and
# in the Arrow stream; the layer's extent is its other points'; one
# warning at open says how many. ogr2ogr to KML and to GeoPackage then
# completes, and to GPX, which has no point without a position, with the
# filter that docs/GDAL.md gives; without it GPX stops, as GDAL's GPX
# writer does for any point without a geometry. keelread writes the same
# document as ever.
#   off_globe.py FIXGEN KEELREAD     (GDAL_DRIVER_PATH set)
import os
import subprocess
import sys
import tempfile

import numpy
from osgeo import gdal

fixgen, keelread = sys.argv[1], sys.argv[2]
gdal.UseExceptions()
messages = []
gdal.PushErrorHandler(lambda cls, no, msg: messages.append((cls, msg)))
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


DESC = """adm
field type=0x2c text="Off the globe"
field type=0x2d int=4 size=4
field type=0x30 int=points size=4
point pos=54.4,10.2 time=2024-06-15T08:00:00Z depth_m=2.0 tempr_c=15
point lat=1362544000 lon=121679000 time=2024-06-15T08:00:10Z depth_m=2.5 tempr_c=15
point lat=649000000 lon=-2147483648 time=2024-06-15T08:00:20Z depth_m=3.0 tempr_c=15
point pos=54.41,10.21 time=2024-06-15T08:00:30Z depth_m=2.0 tempr_c=15
"""
with tempfile.TemporaryDirectory() as work:
    desc, path = os.path.join(work, "og.txt"), os.path.join(work, "TRACK.ADM")
    with open(desc, "w") as d:
        d.write(DESC)
    subprocess.run([fixgen, desc, path], check=True, capture_output=True)
    with open(path, "rb") as f:
        k = subprocess.run([keelread, "-f", "csv"], stdin=f, capture_output=True, text=True)
    check(k.returncode == 0 and "114.2071,10.1990" in k.stdout and "54.3986,-180.0000" in k.stdout,
          "keelread: %s %s" % (k.stdout, k.stderr))

    for opts in ([], ["DEPTH_AS_Z=NO"]):
        del messages[:]
        ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["ADMTrack"], open_options=opts)
        lyr = ds.GetLayer(0)
        warned = [m for cls, m in messages if cls == gdal.CE_Warning]
        check(warned == ["%s: track_points: 2 of 4 track points lie off the globe (latitude beyond 90 degrees or "
                         "longitude beyond 180 degrees); they have no geometry" % path], "%s warnings %r" % (opts, warned))
        got = [(f.GetGeometryRef() is not None, f.GetField("depth_m"), f.GetField("track_seg_point_id"),
                f.GetField("time") is not None) for f in lyr]
        check(got == [(True, 2.0, 0, True), (False, 2.5, 1, True), (False, 3.0, 2, True), (True, 2.0, 3, True)],
              "%s features %r" % (opts, got))
        e = lyr.GetExtent()
        check(abs(e[0] - 10.2) < 1e-6 and abs(e[1] - 10.21) < 1e-6 and abs(e[2] - 54.4) < 1e-6 and
              abs(e[3] - 54.41) < 1e-6, "%s extent %r" % (opts, e))
        batches = list(lyr.GetArrowStreamAsNumPy())
        # A null geometry is a masked (null) entry of the WKB column.
        nulls = [bool(m) for b in batches for m in numpy.ma.getmaskarray(b["wkb_geometry"])]
        check(nulls == [False, True, True, False], "%s Arrow null geometries %r" % (opts, nulls))
        ds = None

    def ogr2ogr(*args):
        p = subprocess.run(["ogr2ogr"] + list(args), cwd=work, capture_output=True, text=True)
        return p.returncode, [l for l in p.stderr.splitlines() if "ERROR" in l]

    for fmt, out in (("KML", "track.kml"), ("GPKG", "track.gpkg")):
        st, err = ogr2ogr("-f", fmt, out, "TRACK.ADM")
        check(st == 0 and not err, "ogr2ogr -f %s: status %d %r" % (fmt, st, err))
    st, err = ogr2ogr("-f", "GPX", "-dsco", "GPX_USE_EXTENSIONS=YES", "-where", "OGR_GEOMETRY IS NOT NULL",
                      "track.gpx", "TRACK.ADM")
    check(st == 0 and not err, "ogr2ogr -f GPX -where: status %d %r" % (st, err))
    if st == 0:
        with open(os.path.join(work, "track.gpx")) as f:
            check(f.read().count("<trkpt ") == 2, "the GPX holds the 2 points on the globe")
    st, err = ogr2ogr("-f", "GPX", "-dsco", "GPX_USE_EXTENSIONS=YES", "plain.gpx", "TRACK.ADM")
    check(st != 0 and any("Features without geometry" in e for e in err),
          "ogr2ogr -f GPX without the filter: GDAL's GPX writer took a point without geometry: %d %r" % (st, err))

for f in failures:
    print("FAIL", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
