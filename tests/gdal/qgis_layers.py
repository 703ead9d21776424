#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# QGIS itself, headless, loads every layer of the bundled sample through
# its ogr provider (so through the plugin): valid, with the feature count,
# field types and extent that the sample holds.
#   qgis_layers.py SAMPLE_DIR      (GDAL_DRIVER_PATH, QT_QPA_PLATFORM=offscreen)
import os
import sys

from qgis.core import QgsApplication, QgsVectorLayer

sample = sys.argv[1]
app = QgsApplication([], False)
app.initQgis()
want = {
    ("ARCHIVE.FSH", "waypoints"): (4, {"depth_m": "Real", "time": "DateTime", "name": "String"}),
    ("ARCHIVE.FSH", "routes"): (1, {"name": "String"}),
    ("ARCHIVE.FSH", "route_points"): (2, {"route_fid": "Integer64", "seq": "Integer"}),
    ("ARCHIVE.FSH", "tracks"): (1, {"length_m": "Integer", "point_count": "Integer"}),
    ("ARCHIVE.FSH", "track_points"): (7, {"depth_m": "Real", "water_temp_c": "Real", "track_fid": "Integer64"}),
    ("TRACK.ADM", "track_points"): (6, {"depth_m": "Real", "time": "DateTime"}),
}
bad = []
for (file, name), (count, fields) in want.items():
    lyr = QgsVectorLayer("%s/%s|layername=%s" % (sample, file, name), name, "ogr")
    if not lyr.isValid():
        bad.append("%s %s: not valid" % (file, name))
        continue
    if lyr.featureCount() != count:
        bad.append("%s %s: %d features, want %d" % (file, name, lyr.featureCount(), count))
    types = {f.name(): f.typeName() for f in lyr.fields()}
    for f, t in fields.items():
        if types.get(f) != t:
            bad.append("%s %s: field %s is %s, want %s" % (file, name, f, types.get(f), t))
    e = lyr.extent()
    if not (9 < e.xMinimum() <= e.xMaximum() < 11 and 54 < e.yMinimum() <= e.yMaximum() < 55):
        bad.append("%s %s: extent %s" % (file, name, e.toString()))
for b in bad:
    print("FAIL", b)
print("qgis: %d layers, %d problems" % (len(want), len(bad)))
sys.stdout.flush()
# QGIS 3.22 can crash while it shuts down its providers: leave at once.
os._exit(1 if bad else 0)
