#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# QGIS itself, headless, loads every layer of the bundled sample through
# its ogr provider (so through the plugin): valid, with the feature count,
# field types and extent that the sample holds, and nothing in its message
# log at the level of a warning or above, nor any GDAL error on standard
# error, where GDAL's own handler writes them (QGIS asks GDAL for update
# first: the drivers decline it without an error).
#   qgis_layers.py SAMPLE_DIR      (GDAL_DRIVER_PATH, QT_QPA_PLATFORM=offscreen)
import os
import sys
import tempfile

from qgis.core import Qgis, QgsApplication, QgsVectorLayer

sample = sys.argv[1]
stderr = tempfile.TemporaryFile()
os.dup2(stderr.fileno(), 2)
app = QgsApplication([], False)
app.initQgis()
logged = []
QgsApplication.messageLog().messageReceived.connect(
    lambda msg, tag, level: logged.append((tag, int(level), msg)))
want = {
    ("ARCHIVE.FSH", "waypoints"): (4, {"depth_m": "Real", "time": "DateTime", "name": "String"}),
    ("ARCHIVE.FSH", "routes"): (1, {"name": "String"}),
    ("ARCHIVE.FSH", "route_points"): (2, {"route_fid": "Integer", "route_point_id": "Integer", "cmt": "String"}),
    ("ARCHIVE.FSH", "tracks"): (1, {"length_m": "Integer", "points": "Integer", "segments": "Integer"}),
    ("ARCHIVE.FSH", "track_points"): (7, {"depth_m": "Real", "water_temp_c": "Real", "track_fid": "Integer", "track_seg_id": "Integer"}),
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
app.processEvents()
for tag, level, msg in logged:
    if level >= int(Qgis.Warning) or "ERROR" in msg:
        bad.append("message log: %s: %s" % (tag, msg))
stderr.seek(0)
for line in stderr.read().decode(errors="replace").splitlines():
    print("stderr:", line)
    if "ERROR" in line:
        bad.append("standard error: " + line)
for b in bad:
    print("FAIL", b)
print("qgis: %d layers, %d problems" % (len(want), len(bad)))
sys.stdout.flush()
# QGIS 3.22 can crash while it shuts down its providers: leave at once.
os._exit(1 if bad else 0)
