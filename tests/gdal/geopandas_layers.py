#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# GeoPandas reads every layer of the bundled sample with the call that the
# README shows for Debian 12 (GeoPandas 0.12 over Fiona 1.9, which opens
# only the drivers in its list), and through pyogrio where it is installed:
# the column types, the CRS, the counts and the nulls of the card.
#   geopandas_layers.py SAMPLE_DIR      (GDAL_DRIVER_PATH set)
import sys

import fiona
import geopandas

# The README's call for Fiona 1.9.
fiona.supported_drivers["RL90FSH"] = "r"
fiona.supported_drivers["ADMTrack"] = "r"

sample = sys.argv[1]
bad = []
INT, REAL, TEXT, TIME = "int64", "float64", "object", "datetime64[ns, UTC]"
WPT = {"name": TEXT, "cmt": TEXT, "time": TIME, "depth_m": REAL, "water_temp_c": REAL, "sym": INT, "guid": TEXT,
       "ele": REAL}
want = {
    ("ARCHIVE.FSH", "waypoints"): (4, WPT, {"cmt": 1, "depth_m": 1, "water_temp_c": 2, "ele": 1}),
    ("ARCHIVE.FSH", "routes"): (1, {"name": TEXT, "cmt": TEXT, "guid": TEXT, "points": INT, "guid_count": INT}, {}),
    ("ARCHIVE.FSH", "route_points"): (
        2, dict(route_fid=INT, route_point_id=INT, route_name=TEXT, **WPT), {"water_temp_c": 1}),
    ("ARCHIVE.FSH", "tracks"): (
        1, {"name": TEXT, "guid": TEXT, "length_m": INT, "points": INT, "segments": INT}, {}),
    ("ARCHIVE.FSH", "track_points"): (
        7, {"track_fid": INT, "track_seg_id": INT, "track_seg_point_id": INT, "track_name": TEXT,
            "depth_m": REAL, "water_temp_c": REAL, "ele": REAL}, {}),
    ("TRACK.ADM", "track_points"): (
        6, {"track_fid": INT, "track_seg_id": INT, "track_seg_point_id": INT, "track_name": TEXT,
            "time": TIME, "depth_m": REAL, "water_temp_c": REAL, "ele": REAL},
        {"depth_m": 1, "water_temp_c": 1, "ele": 1}),
}


def check(engine, read):
    layers = {}
    for file in ("ARCHIVE.FSH", "TRACK.ADM"):
        for name in fiona.listlayers("%s/%s" % (sample, file)):
            layers[(file, name)] = read("%s/%s" % (sample, file), name)
    if sorted(layers) != sorted(want):
        bad.append("%s: layers %s" % (engine, sorted(layers)))
    for key, (count, types, nulls) in want.items():
        df = layers.get(key)
        if df is None:
            continue
        where = "%s %s %s" % (engine, *key)
        if len(df) != count:
            bad.append("%s: %d rows, want %d" % (where, len(df), count))
        got = {c: str(t) for c, t in df.dtypes.items() if c != "geometry"}
        if got != types:
            bad.append("%s: types %s, want %s" % (where, got, types))
        if df.crs is None or df.crs.to_epsg() != 4326:
            bad.append("%s: CRS %s" % (where, df.crs))
        got_nulls = {c: int(n) for c, n in df.drop(columns="geometry").isna().sum().items() if n}
        if got_nulls != nulls:
            bad.append("%s: nulls %s, want %s" % (where, got_nulls, nulls))
        if df.geometry.isna().any():
            bad.append("%s: a feature without geometry" % where)
    adm = layers.get(("TRACK.ADM", "track_points"))
    if adm is not None and list(adm["depth_m"].fillna(-1)) != [2.4, 3.1, 4.75, -1, 5.2, 4.9]:
        bad.append("%s ADM depths %s" % (engine, list(adm["depth_m"])))


check("fiona", lambda path, layer: geopandas.read_file(path, layer=layer))
try:
    import pyogrio  # noqa: F401 (GeoPandas 0.14 and newer; not in Debian 12)

    check("pyogrio", lambda path, layer: geopandas.read_file(path, layer=layer, engine="pyogrio"))
except ImportError:
    print("pyogrio is not installed: read through Fiona only")
for b in bad:
    print("FAIL", b)
print("geopandas: %d problems" % len(bad))
sys.exit(1 if bad else 0)
