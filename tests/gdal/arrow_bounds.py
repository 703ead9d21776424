#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The drivers' Arrow streams on hostile cards, generated here: tracks whose
# metas name a full segment block (4,678 points) 255 times, 1.2 million
# points and 19 MB of WKB a track.
#   - batches are cut by their bytes: a batch holds what passes 32 MiB by
#     at most one track, whatever the consumer's batch size;
#   - streamed batch by batch (as GDAL's Python, pyarrow and pyogrio's
#     use_arrow read them, through OGR_L_GetArrowStream with the options
#     pyogrio passes), 31 such tracks (592 MB of WKB) are read whole in a
#     child process under an address space limit of 320 MiB above what
#     it holds once the card is open; so are they under a spatial and an
#     attribute filter, where the stream is built on the features that
#     pass;
#   - a feature that memory does not hold is an error, and the host goes
#     on;
#   - a stream that cannot give every record (the file cut after the open)
#     ends with an error, never as a shorter stream that passes for the
#     whole layer; read feature by feature, such a layer ends with an
#     error too.
#   arrow_bounds.py FIXGEN     (GDAL_DRIVER_PATH set)
import os
import resource
import subprocess
import sys
import tempfile

from osgeo import gdal, ogr

gdal.UseExceptions()
fixgen = sys.argv[1]
BUDGET = 32 << 20
bad = []


def card(path, metas):
    """A full segment in FLOB 0, then FLOBs of `metas` tracks each naming it 255 times."""
    segs = ",".join(["0-0-0-2"] * 255)
    lines = ["archive flobs=auto", "flob", "tseg guid=0-0-0-2", "repeat 4677 pt pos=54.31,10.11 depth=130",
             "pt pos=54.32,10.12 depth=140"]
    for k in range(metas):
        if k % 31 == 0:
            lines.append("flob")
        lines.append('tmeta guid=0-0-1-%d name="loop %d" segs=%s' % (k, k, segs))
    with open(path + ".txt", "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([fixgen, path + ".txt", path], check=True, capture_output=True)


# The Arrow C stream interface, through GDAL's C API, as pyogrio's
# use_arrow takes it (OGR_L_GetArrowStream, then pyarrow calls get_next
# until a batch without release, and raises on a status that is not 0).
STREAM = r"""
import ctypes, ctypes.util
from ctypes import CFUNCTYPE, POINTER, Structure, c_char_p, c_int, c_int32, c_int64, c_void_p


class ArrowArray(Structure):
    pass


ArrowArray._fields_ = [("length", c_int64), ("null_count", c_int64), ("offset", c_int64), ("n_buffers", c_int64),
                       ("n_children", c_int64), ("buffers", POINTER(c_void_p)),
                       ("children", POINTER(POINTER(ArrowArray))), ("dictionary", POINTER(ArrowArray)),
                       ("release", CFUNCTYPE(None, POINTER(ArrowArray))), ("private_data", c_void_p)]


class ArrowArrayStream(Structure):
    pass


ArrowArrayStream._fields_ = [("get_schema", CFUNCTYPE(c_int, POINTER(ArrowArrayStream), c_void_p)),
                             ("get_next", CFUNCTYPE(c_int, POINTER(ArrowArrayStream), POINTER(ArrowArray))),
                             ("get_last_error", CFUNCTYPE(c_char_p, POINTER(ArrowArrayStream))),
                             ("release", CFUNCTYPE(None, POINTER(ArrowArrayStream))), ("private_data", c_void_p)]
# The GDAL library that GDAL's Python loaded (osgeo is imported first).
from osgeo import ogr as _ogr  # noqa: F401
with open("/proc/self/maps") as _maps:
    _gdal = sorted({line.split()[-1] for line in _maps if "/libgdal.so" in line})
libgdal = ctypes.CDLL(_gdal[0] if _gdal else ctypes.util.find_library("gdal"))
libgdal.OGR_L_GetArrowStream.argtypes = [c_void_p, POINTER(ArrowArrayStream), POINTER(c_char_p)]
libgdal.OGR_L_GetArrowStream.restype = c_int


def c_stream(lyr, options, each=None):
    # (records, the most WKB bytes a batch held, status, error): the
    # batches are released as they come, as a streaming reader does.
    st = ArrowArrayStream()
    opts = (c_char_p * (len(options) + 1))(*[o.encode() for o in options], None)
    if not libgdal.OGR_L_GetArrowStream(int(lyr.this), ctypes.byref(st), opts):
        return 0, 0, -1, "no stream"
    rows = most = 0
    status, error = 0, None
    while True:
        a = ArrowArray()
        status = st.get_next(ctypes.byref(st), ctypes.byref(a))
        if status != 0:
            e = st.get_last_error(ctypes.byref(st))
            error = e.decode() if e else None
            break
        if not a.release:
            break
        rows += a.length
        geom = a.children[a.n_children - 1].contents
        off = ctypes.cast(geom.buffers[1], POINTER(c_int32))
        most = max(most, off[geom.length] - off[0])
        a.release(ctypes.byref(a))
        if each:
            each()
    st.release(ctypes.byref(st))
    return rows, most, status, error
"""
exec(STREAM)

# In a child, under the limit: reads a layer's stream batch by batch and
# prints the records and the most geometry bytes a batch held.
CHILD = STREAM + r"""
import resource, sys
from osgeo import gdal, ogr
gdal.UseExceptions()
path, layer, extra, where = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
lyr = ds.GetLayerByName(layer)
if where == "bbox":
    lyr.SetSpatialFilterRect(10, 54, 11, 55)
elif where:
    lyr.SetAttributeFilter(where)
def vm():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
limit = vm() + extra
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
rows, most, status, error = c_stream(lyr, ["INCLUDE_FID=NO", "MAX_FEATURES_IN_BATCH=65536"])
print(rows, most, status, error)
"""

FEATURES = r"""
import resource, sys
from osgeo import gdal, ogr
gdal.UseExceptions()
ds = gdal.OpenEx(sys.argv[1], gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
lyr = ds.GetLayerByName("tracks")
with open("/proc/self/status") as f:
    vm = [int(line.split()[1]) * 1024 for line in f if line.startswith("VmSize:")][0]
limit = vm + int(sys.argv[2])
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
n = 0
try:
    for f in lyr:
        n += 1
    # GDAL 3.6's Python gives the end of the layer, its error in the
    # error state.
    print(n, "features, then", gdal.GetLastErrorMsg())
except RuntimeError as e:
    print(n, "features, then", e)
"""

with tempfile.TemporaryDirectory() as work:
    # Batches by bytes: 8 tracks of 19 MB, in batches of at least two.
    small = os.path.join(work, "eight.fsh")
    card(small, 8)
    ds = gdal.OpenEx(small, gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
    lyr = ds.GetLayerByName("tracks")
    feat = lyr.GetNextFeature()
    one = bytes(feat.GetGeometryRef().ExportToIsoWkb())
    if feat.GetField("points") != 255 * 4678:
        bad.append("eight.fsh: a track of %s points" % feat.GetField("points"))
    sizes = []
    for batch in lyr.GetArrowStreamAsNumPy(["USE_MASKED_ARRAYS=NO"]):
        geoms = batch["wkb_geometry"]
        sizes.append(len(geoms))
        if bytes(geoms[0]) != one:
            bad.append("eight.fsh: a track's WKB in the stream is not the feature's")
        if sum(len(g) for g in geoms) > BUDGET + len(one):
            bad.append("eight.fsh: a batch of %d bytes" % sum(len(g) for g in geoms))
    if sum(sizes) != 8 or len(sizes) < 2:
        bad.append("eight.fsh: batches of %s tracks" % sizes)
    ds = None

    # 31 tracks, 592 MB of WKB, read batch by batch under the limit.
    big = os.path.join(work, "big.fsh")
    card(big, 31)
    for layer, where, want in [("tracks", "", 31), ("tracks", "bbox", 31), ("tracks", "name LIKE 'loop 1%'", 11)]:
        r = subprocess.run([sys.executable, "-c", CHILD, big, layer, str(320 << 20), where],
                           capture_output=True, text=True)
        got = r.stdout.split(maxsplit=3)
        if r.returncode != 0 or len(got) != 4 or got[2] != "0" or int(got[0]) != want or int(got[1]) > BUDGET + len(one):
            bad.append("big.fsh %s %r under the limit: status %d, records, most bytes a batch, stream status, "
                       "error %s, want %d records; %s" % (layer, where, r.returncode, got, want, r.stderr.strip()[-300:]))

    # Features one by one where memory holds no track: an error, and the
    # host goes on (no exception leaves the driver).
    r = subprocess.run([sys.executable, "-c", FEATURES, big, str(12 << 20)], capture_output=True, text=True)
    if r.returncode != 0 or "out of memory" not in r.stdout + r.stderr:
        bad.append("big.fsh tracks' features where memory holds none: status %d; %s" %
                   (r.returncode, (r.stdout + r.stderr).strip()[-300:]))

    # A file cut after the open: the stream fails, with an error. Waypoints
    # and tracks over 12 FLOBs (beyond the FLOB cache's 8), cut to 3.
    lines = ["archive flobs=auto", "flob", "tseg guid=0-0-0-2", "repeat 2 pt pos=54.31,10.11 depth=130",
             "pt pos=54.32,10.12"]
    for k in range(12):
        lines += ["flob"] + ["wpt guid=0-0-2-%d pos=54.3,10.1 name=\"w\"" % (k * 100 + i) for i in range(50)]
        lines.append('tmeta guid=0-0-1-%d name="t" segs=0-0-0-2' % k)
    with open(os.path.join(work, "many.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([fixgen, os.path.join(work, "many.txt"), os.path.join(work, "many.fsh")], check=True,
                   capture_output=True)
    with open(os.path.join(work, "many.fsh"), "rb") as f:
        data = f.read()
    for layer, batch in [("waypoints", 40), ("tracks", 1), ("track_points", 2)]:
        for filtered in (False, True):
            gdal.FileFromMemBuffer("/vsimem/many.fsh", data)
            ds = gdal.OpenEx("/vsimem/many.fsh", gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
            lyr = ds.GetLayerByName(layer)
            total = lyr.GetFeatureCount()
            if filtered:
                lyr.SetSpatialFilterRect(10, 54, 11, 55)
            cut = []

            def cut_file():
                if not cut:
                    fp = gdal.VSIFOpenL("/vsimem/many.fsh", "r+b")
                    gdal.VSIFTruncateL(fp, 28 + 3 * 65536)
                    gdal.VSIFCloseL(fp)
                    cut.append(1)

            gdal.PushErrorHandler("CPLQuietErrorHandler")
            rows, _, status, error = c_stream(lyr, ["MAX_FEATURES_IN_BATCH=%d" % batch], cut_file)
            gdal.PopErrorHandler()
            if status == 0 or not error or "no longer holds" not in error:
                bad.append("many.fsh %s%s cut during the stream: %d of %d records, status %d (%r)" %
                           (layer, " filtered" if filtered else "", rows, total, status, error))
            ds = None
            gdal.Unlink("/vsimem/many.fsh")
        # The same through GDAL's Python stream (ogr.Layer.GetArrowStream),
        # which in GDAL 3.6 ends at a failed batch: the error is GDAL's
        # last.
        gdal.FileFromMemBuffer("/vsimem/many.fsh", data)
        ds = gdal.OpenEx("/vsimem/many.fsh", gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
        stream = ds.GetLayerByName(layer).GetArrowStream(["MAX_FEATURES_IN_BATCH=%d" % batch])
        first = stream.GetNextRecordBatch()
        fp = gdal.VSIFOpenL("/vsimem/many.fsh", "r+b")
        gdal.VSIFTruncateL(fp, 28 + 3 * 65536)
        gdal.VSIFCloseL(fp)
        gdal.ErrorReset()
        gdal.PushErrorHandler("CPLQuietErrorHandler")
        batches = 1 if first is not None else 0
        while stream.GetNextRecordBatch() is not None:
            batches += 1
        last = gdal.GetLastErrorMsg()  # before any other call resets it
        gdal.PopErrorHandler()
        if "no longer holds" not in last:
            bad.append("many.fsh %s cut during GDAL's Python stream: %d batches, last error %r" %
                       (layer, batches, last))
        stream = None
        ds = None
        gdal.Unlink("/vsimem/many.fsh")
        # Feature by feature: the layer ends short, with GDAL's error.
        gdal.FileFromMemBuffer("/vsimem/many.fsh", data)
        ds = gdal.OpenEx("/vsimem/many.fsh", gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
        lyr = ds.GetLayerByName(layer)
        total, n = lyr.GetFeatureCount(), 0
        gdal.PushErrorHandler("CPLQuietErrorHandler")
        for f in lyr:
            if n == 0:
                fp = gdal.VSIFOpenL("/vsimem/many.fsh", "r+b")
                gdal.VSIFTruncateL(fp, 28 + 3 * 65536)
                gdal.VSIFCloseL(fp)
            n += 1
        last = gdal.GetLastErrorMsg()
        gdal.PopErrorHandler()
        if n >= total or "no longer holds what it held" not in last:
            bad.append("many.fsh %s cut while its features are read: %d of %d, last error %r" % (layer, n, total, last))
        ds = None
        gdal.Unlink("/vsimem/many.fsh")

for b in bad:
    print("FAIL", b)
print("arrow_bounds: %d problems" % len(bad))
sys.exit(1 if bad else 0)
