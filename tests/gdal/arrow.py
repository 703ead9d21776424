#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The layers' native Arrow stream against GDAL's generic one (the
# same layer through an OGR SQL "SELECT *", which builds its stream from
# the features) and against the features themselves, for every fixture:
# the same columns with the same types, the same values and nulls, the same
# WKB. Batches of a few records, without the FID, and under a spatial or an
# attribute filter give the same records.
#   arrow.py FIXGEN DATA_DIR SAMPLE_DIR     (GDAL_DRIVER_PATH set)
import os
import subprocess
import sys
import tempfile

import numpy
from osgeo import gdal, ogr

gdal.UseExceptions()
fixgen, data, sample = sys.argv[1:4]
bad = []
compared = [0]


def columns(lyr, options=()):
    """The stream as {column: list of values, None for null}."""
    out = {}
    for batch in lyr.GetArrowStreamAsNumPy(list(options) + ["USE_MASKED_ARRAYS=YES"]):
        for k, v in batch.items():
            if isinstance(v, numpy.ma.MaskedArray):
                vals = [None if m else x for x, m in zip(v.data.tolist(), numpy.ma.getmaskarray(v).tolist())]
            else:
                vals = v.tolist()
            # The SQL layer names its geometry column otherwise.
            out.setdefault("wkb_geometry" if k == "_ogr_geometry_" else k, []).extend(vals)
    return out


def dtypes(lyr):
    for batch in lyr.GetArrowStreamAsNumPy():
        return {"wkb_geometry" if k == "_ogr_geometry_" else k: str(v.dtype) for k, v in batch.items()}
    return {}


def from_features(lyr):
    """The features as the same columns."""
    defn = lyr.GetLayerDefn()
    out = {"OGC_FID": []}
    names = [defn.GetFieldDefn(i).GetName() for i in range(defn.GetFieldCount())]
    for n in names:
        out[n] = []
    out["wkb_geometry"] = []
    lyr.ResetReading()
    for f in lyr:
        out["OGC_FID"].append(f.GetFID())
        for i, n in enumerate(names):
            if not f.IsFieldSetAndNotNull(i):
                out[n].append(None)
            elif defn.GetFieldDefn(i).GetType() == ogr.OFTDateTime:
                y, mo, d, h, mi, s, _ = f.GetFieldAsDateTime(i)
                out[n].append(numpy.datetime64("%04d-%02d-%02dT%02d:%02d:%02d" % (y, mo, d, h, mi, int(s)), "ms"))
            elif defn.GetFieldDefn(i).GetType() == ogr.OFTString:
                out[n].append(f.GetField(i).encode())
            else:
                out[n].append(f.GetField(i))
        g = f.GetGeometryRef()
        out["wkb_geometry"].append(None if g is None else bytes(g.ExportToIsoWkb()))
    return out if out["OGC_FID"] else {}  # a stream of no records has no batch


def same(a, b):
    if a.keys() != b.keys():
        return "columns %s vs %s" % (list(a), list(b))
    for k in a:
        x = [bytes(v) if isinstance(v, (bytes, bytearray, memoryview, numpy.void)) else v for v in a[k]]
        y = [bytes(v) if isinstance(v, (bytes, bytearray, memoryview, numpy.void)) else v for v in b[k]]
        if x != y:
            return "%s: %r vs %r" % (k, x[:4], y[:4])
    return None


def check_layer(where, ds, lyr):
    if not lyr.TestCapability(ogr.OLCFastGetArrowStream):
        bad.append(where + ": no native stream")
        return
    native = columns(lyr)
    sql = ds.ExecuteSQL('SELECT * FROM "%s"' % lyr.GetName())
    try:
        if sql.TestCapability(ogr.OLCFastGetArrowStream):
            bad.append(where + ": the SQL layer is not the generic stream")
        if dtypes(lyr) != dtypes(sql):
            bad.append(where + ": types %s, generic %s" % (dtypes(lyr), dtypes(sql)))
        diff = same(native, columns(sql))
        if diff:
            bad.append(where + " vs generic: " + diff)
    finally:
        ds.ReleaseResultSet(sql)
    diff = same(native, from_features(lyr))
    if diff:
        bad.append(where + " vs features: " + diff)
    small = columns(lyr, ["MAX_FEATURES_IN_BATCH=3", "INCLUDE_FID=NO"])
    native.pop("OGC_FID", None)
    diff = same(native, small)
    if diff:
        bad.append(where + " in batches of 3 without FID: " + diff)
    compared[0] += len(native.get("wkb_geometry", []))


with tempfile.TemporaryDirectory() as work:
    paths = [("sample ARCHIVE.FSH", sample + "/ARCHIVE.FSH"), ("sample TRACK.ADM", sample + "/TRACK.ADM")]
    for name in sorted(os.listdir(data)):
        if name.endswith(".txt"):
            path = os.path.join(work, name[:-4])
            subprocess.run([fixgen, os.path.join(data, name), path], check=True, capture_output=True)
            paths.append((name[:-4], path))
    for case, path in paths:
        try:
            ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["RL90FSH", "ADMTrack"])
        except RuntimeError:
            continue  # a file the drivers refuse
        for i in range(ds.GetLayerCount()):
            lyr = ds.GetLayer(i)
            check_layer("%s %s" % (case, lyr.GetName()), ds, lyr)

# A spatial filter.
ds = gdal.OpenEx(sample + "/ARCHIVE.FSH", gdal.OF_VECTOR)
lyr = ds.GetLayerByName("track_points")
lyr.SetSpatialFilterRect(10.15, 54.33, 10.5, 54.6)
n = len(columns(lyr).get("OGC_FID", []))
if not 0 < n == lyr.GetFeatureCount() < 7:
    bad.append("spatial filter: %d records, %d features" % (n, lyr.GetFeatureCount()))

# An attribute filter: the stream is made of the features that pass it,
# with the same values (times, texts, nulls, WKB) as those features.
for path in (sample + "/ARCHIVE.FSH", sample + "/TRACK.ADM"):
    ds = gdal.OpenEx(path, gdal.OF_VECTOR)
    for i in range(ds.GetLayerCount()):
        lyr = ds.GetLayer(i)
        lyr.SetAttributeFilter("FID >= 1")
        feats = from_features(lyr)
        if not feats and lyr.GetFeatureCount() > 0:
            bad.append("%s %s: no feature passes the filter" % (path, lyr.GetName()))
        diff = same(columns(lyr), feats)
        if diff:
            bad.append("%s %s filtered vs features: %s" % (path, lyr.GetName(), diff))

for b in bad[:40]:
    print("FAIL", b)
print("arrow: %d points compared, %d problems" % (compared[0], len(bad)))
sys.exit(1 if bad or compared[0] == 0 else 0)
