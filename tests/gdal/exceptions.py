#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# GDAL's Python with exceptions on (GDAL 4's default): registering the
# drivers again, importing gdal_array (which registers them too), opening
# both sample files and reading every feature of every layer raise nothing
# and report no error. A request for update is declined the way GDAL's
# read-only drivers decline it, without an error from the drivers.
#   exceptions.py SAMPLE_DIR      (GDAL_DRIVER_PATH set)
import sys

from osgeo import gdal

gdal.UseExceptions()
reported = []


def handler(cls, number, msg):
    if cls >= gdal.CE_Warning:
        reported.append("%d %d %s" % (cls, number, msg))


gdal.PushErrorHandler(handler)
sample = sys.argv[1]
bad = []
try:
    gdal.AllRegister()
    import osgeo.gdal_array  # noqa: F401

    for name, layers in (("ARCHIVE.FSH", 5), ("TRACK.ADM", 1)):
        ds = gdal.OpenEx("%s/%s" % (sample, name), gdal.OF_VECTOR)
        if ds.GetLayerCount() != layers:
            bad.append("%s: %d layers" % (name, ds.GetLayerCount()))
        for lyr in (ds.GetLayer(i) for i in range(ds.GetLayerCount())):
            n = sum(1 for _ in lyr)
            if n == 0 or n != lyr.GetFeatureCount():
                bad.append("%s %s: %d features" % (name, lyr.GetName(), n))
        ds = None
except Exception as e:  # noqa: BLE001 (any exception is the fault)
    bad.append("exception: %r" % e)
for r in reported:
    bad.append("reported: " + r)

# Update: no dataset, and no message from the drivers themselves.
reported.clear()
for name in ("ARCHIVE.FSH", "TRACK.ADM"):
    try:
        gdal.OpenEx("%s/%s" % (sample, name), gdal.OF_VECTOR | gdal.OF_UPDATE)
        bad.append("%s opens for update" % name)
    except RuntimeError:
        pass
for r in reported:
    if "read-only" in r or "RL90FSH" in r or "ADMTrack" in r:
        bad.append("update: " + r)

for b in bad:
    print("FAIL", b)
print("exceptions: %d problems" % len(bad))
sys.exit(1 if bad else 0)
