#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The RL90FSH driver at the edges of what it is asked: a card cut short at
# each kind of place, with the one warning docs/GDAL.md promises where it
# promises one and none elsewhere; random reads at and past a layer's count
# in a file that holds more FLOBs than its header announces; the Arrow
# stream under an attribute filter; an empty MAX_FEATURES or
# BRINE_MAX_FEATURES, which sets no bound.
#   open_edges.py FIXGEN BRINECAST SAMPLE_DIR      (GDAL_DRIVER_PATH set)
import os
import subprocess
import sys
import tempfile

from osgeo import gdal

gdal.UseExceptions()
fixgen, brinecast, sample = sys.argv[1:4]
bad = []
LAYERS = ("waypoints", "routes", "route_points", "tracks", "track_points")


def check(ok, what):
    if not ok:
        bad.append(what)


def build(work, name, desc):
    path = os.path.join(work, name)
    with open(path + ".txt", "w") as f:
        f.write(desc)
    subprocess.run([fixgen, path + ".txt", path], check=True, capture_output=True)
    return path


def open_card(path, **kw):
    """The dataset and every warning or error its opening reported."""
    said = []
    gdal.PushErrorHandler(lambda cls, no, msg: said.append(msg) if cls >= gdal.CE_Warning else None)
    try:
        ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["RL90FSH"], **kw)
    finally:
        gdal.PopErrorHandler()
    return ds, said


def counts(ds):
    return [ds.GetLayerByName(n).GetFeatureCount() for n in LAYERS]


# Two FLOBs: one waypoint in FLOB 0, three in FLOB 1; a track whose
# segment lies in FLOB 1.
TWO_FLOBS = """archive flobs=%s
flob
wpt guid=0-0-0-1 pos=54.3,10.1 name="first"
tmeta guid=0-0-1-0 name="T" segs=0-0-1-1
flob
wpt guid=0-0-0-2 pos=54.4,10.2 name="second" cmt="in FLOB 1"
wpt guid=0-0-0-3 pos=54.5,10.3 name="third"
wpt guid=0-0-0-4 pos=54.6,10.4 name="fourth"
tseg guid=0-0-1-1
pt pos=54.3,10.1
pt pos=54.4,10.2
"""
FLOB1_WPT = 28 + 65536 + 14  # the second waypoint block's header

with tempfile.TemporaryDirectory() as work:
    # Where a cut card warns: exactly where FLOBs that the header announces
    # are missing. A file that ends inside its last announced FLOB (the
    # first, for a count of 0 or 1) opens without a warning, as brinecast
    # reads it, with the blocks before the end and the cut block's data
    # zero-filled.
    #   name | header count | cut | FLOBS_READ | warning (None: none)
    cases = [
        ("whole", "2", "", 2, None),
        ("inside the last FLOB", "2", "cut at=%d\n" % (FLOB1_WPT + 30), 2, None),
        ("inside the last FLOB's header", "2", "cut at=%d\n" % (28 + 65536 + 6), 1,
         "FLOB 1 of the 2 that the header announces is missing"),
        ("at the end of FLOB 0", "3", "cut at=%d\n" % (28 + 65536), 1,
         "FLOBs 1 to 2 of the 3 that the header announces are missing"),
        ("inside FLOB 0", "2", "cut at=200\n", 1,
         "FLOB 0 ends after 172 of its 65536 bytes and FLOB 1 of the 2 that the header announces is missing"),
        ("inside FLOB 0 of 4", "4", "cut at=200\n", 1,
         "FLOB 0 ends after 172 of its 65536 bytes and FLOBs 1 to 3 of the 4 that the header announces are missing"),
        ("inside the only FLOB, count 0", "0", "cut at=200\n", 1, None),
        ("inside the only FLOB, count 1", "1", "cut at=200\n", 1, None),
    ]
    for name, flobs, cut, read, warning in cases:
        desc = TWO_FLOBS % flobs
        if flobs in ("0", "1"):
            desc = desc[:desc.index("flob\nwpt guid=0-0-0-2")]
        path = build(work, "cut", desc + cut)
        ds, said = open_card(path)
        want = [] if warning is None else [
            "%s: the file is cut short: %s; the layers hold the records that lie before the cut" % (path, warning)]
        check(said == want, "cut %s: reported %r, want %r" % (name, said, want))
        check(ds.GetMetadataItem("FLOBS_READ") == str(read),
              "cut %s: FLOBS_READ %s, want %d" % (name, ds.GetMetadataItem("FLOBS_READ"), read))
        # Where it does not warn, brinecast reads the file as it is.
        if warning is None:
            with open(path, "rb") as f:
                r = subprocess.run([brinecast, "-q", "-c"], stdin=f, capture_output=True)
            check(r.returncode == 0, "cut %s: no warning, but brinecast refuses the file" % name)

    # A header that announces 1 FLOB in a file of 2: the layers hold the
    # first FLOB's records, and a random read at or past a layer's count
    # gives nothing, whichever FLOB lies there.
    ds, said = open_card(build(work, "one_of_two", TWO_FLOBS % "1"))
    check(said == [], "one FLOB announced of 2: reported %r" % said)
    check(counts(ds) == [1, 0, 0, 1, 0], "one FLOB announced of 2: counts %r" % counts(ds))
    for n in LAYERS:
        lyr = ds.GetLayerByName(n)
        c = lyr.GetFeatureCount()
        for fid in (c, c + 1, -1):
            check(lyr.GetFeature(fid) is None, "%s: GetFeature(%d) with %d features gives a feature" % (n, fid, c))
        if c:
            check(lyr.GetFeature(c - 1) is not None, "%s: GetFeature(%d), its last, gives nothing" % (n, c - 1))

# The Arrow stream under an attribute filter holds the features that pass
# it, as the features do.
ds = gdal.OpenEx(sample + "/ARCHIVE.FSH", gdal.OF_VECTOR)
for layer, where in (("waypoints", "sym = 3"), ("track_points", "track_seg_point_id = 1"),
                     ("route_points", "route_point_id = 0")):
    lyr = ds.GetLayerByName(layer)
    lyr.SetAttributeFilter(where)
    fids = [f.GetFID() for f in lyr]
    records = [fid for batch in lyr.GetArrowStreamAsNumPy() for fid in batch["OGC_FID"].tolist()]
    check(len(fids) > 0 and records == fids, "%s where %s: features %r, Arrow records %r" % (layer, where, fids, records))
    lyr.SetAttributeFilter(None)

# An empty configuration option is no bound, as an unset one: the file
# opens (the sample's largest layer has 7 features). An open option given
# empty is a mistake in the command, never a bound of 0: the file is
# refused with a message that names the value, also where the
# configuration option would allow it.
gdal.SetConfigOption("BRINE_MAX_FEATURES", "")
try:
    ds, said = open_card(sample + "/ARCHIVE.FSH")
    check(said == [] and counts(ds)[4] == 7, "BRINE_MAX_FEATURES=: reported %r" % (said,))
except RuntimeError as e:
    check(False, "BRINE_MAX_FEATURES=: not opened: %s" % e)
finally:
    gdal.SetConfigOption("BRINE_MAX_FEATURES", None)
for what, config in (("MAX_FEATURES=", None), ("MAX_FEATURES= before BRINE_MAX_FEATURES=6", "6")):
    gdal.SetConfigOption("BRINE_MAX_FEATURES", config)
    try:
        open_card(sample + "/ARCHIVE.FSH", open_options=["MAX_FEATURES="])
        check(False, "%s: opened" % what)
    except RuntimeError as e:
        check("MAX_FEATURES= is not a whole number" in str(e), "%s: refused with %s" % (what, e))
    finally:
        gdal.SetConfigOption("BRINE_MAX_FEATURES", None)

for b in bad[:40]:
    print("FAIL", b)
print("open_edges: %d problems" % len(bad))
sys.exit(1 if bad else 0)
