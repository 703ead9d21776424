#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A route or track with nothing to draw (one waypoint, one written point,
# one place) has a null geometry, which GDAL's writers on Debian 12 keep:
# the card of one-point parts (a route of one waypoint beside one of two,
# a track of one-point segments beside one with a line) through ogr2ogr to
# GPX, KML, LIBKML, GeoPackage, Shapefile, GeoJSON, FlatGeobuf and CSV,
# each command as a user types it: it exits 0 without an error, and the
# file read back holds both routes and both tracks, with their names, the
# null ones without a geometry. FlatGeobuf (GDAL 3.6) drops a feature
# without a geometry whatever it is given (docs/GDAL.md says so): there
# only the lines come through. GeoPandas reads both layers whole.
#   no_line_writers.py FIXGEN DATA_DIR     (GDAL_DRIVER_PATH set)
import os
import subprocess
import sys
import tempfile

import fiona
import geopandas
from osgeo import gdal

gdal.UseExceptions()
fiona.supported_drivers["RL90FSH"] = "r"
fixgen, data = sys.argv[1], sys.argv[2]
failures = []
# The card's routes and tracks: name, and whether it has a line.
WANT = {"routes": [("Alone", False), ("Pair", True)], "tracks": [("Harbour", True), ("Moment", False)]}

# format | output | layers named | what reads it back (layer: path in the output)
CASES = [
    ("GPX", "out.gpx", ["routes", "tracks"], {"routes": "out.gpx", "tracks": "out.gpx"}),
    ("KML", "out.kml", [], {"routes": "out.kml", "tracks": "out.kml"}),
    ("LIBKML", "out.kml", [], {"routes": "out.kml", "tracks": "out.kml"}),
    ("GPKG", "out.gpkg", [], {"routes": "out.gpkg", "tracks": "out.gpkg"}),
    ("ESRI Shapefile", "out", [], {"routes": "out/routes.shp", "tracks": "out/tracks.shp"}),
    ("GeoJSON", "routes.geojson", ["routes"], {"routes": "routes.geojson"}),
    ("GeoJSON", "tracks.geojson", ["tracks"], {"tracks": "tracks.geojson"}),
    ("FlatGeobuf", "out", [], {"routes": "out/routes.fgb", "tracks": "out/tracks.fgb"}),
    ("CSV", "out", [], {"routes": "out/routes.csv", "tracks": "out/tracks.csv"}),
]

with tempfile.TemporaryDirectory() as work:
    card = os.path.join(work, "ARCHIVE.FSH")
    subprocess.run([fixgen, os.path.join(data, "one_point_parts.txt"), card], check=True, capture_output=True)
    for fmt, out, layers, back in CASES:
        where = os.path.join(work, fmt.replace(" ", "_") + "_" + out.replace(".", "_"))
        os.mkdir(where)
        cmd = ["ogr2ogr", "-f", fmt, out, card] + layers
        p = subprocess.run(cmd, cwd=where, capture_output=True, text=True)
        # GDAL's GPX writer says ERROR 6 for each field that GPX has no
        # element for and goes on: not this test's matter.
        errors = [l for l in p.stderr.splitlines() if "ERROR" in l and "not supported in GPX schema" not in l]
        if p.returncode != 0 or errors:
            failures.append("%s: exit %d: %s" % (" ".join(cmd), p.returncode, p.stderr.strip()[:300]))
            continue
        for layer, path in back.items():
            ds = gdal.OpenEx(os.path.join(where, path), gdal.OF_VECTOR)
            lyr = ds.GetLayerByName(layer) or ds.GetLayer(0)
            got = [(f.GetField("name"), f.GetGeometryRef() is not None and not f.GetGeometryRef().IsEmpty())
                   for f in lyr]
            want = WANT[layer]
            if fmt == "FlatGeobuf":
                want = [w for w in want if w[1]]
            if fmt == "CSV":  # attributes only
                got = [(n, False) for n, _ in got]
                want = [(n, False) for n, _ in want]
            if got != want:
                failures.append("%s %s: %r, want %r" % (fmt, layer, got, want))
    for layer, want in WANT.items():
        df = geopandas.read_file(card, layer=layer)
        got = list(zip(df["name"], ~df.geometry.isna()))
        if got != want:
            failures.append("GeoPandas %s: %r, want %r" % (layer, got, want))

for f in failures:
    print("FAIL", f)
print("%d writers, %d failures" % (len(CASES), len(failures)))
sys.exit(1 if failures else 0)
