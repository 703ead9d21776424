#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ogr2ogr from the bundled sample to GPX, KML, LIBKML, Shapefile and CSV,
# each command as a user types it (no option but the one the case names):
# it succeeds, the GPX is valid against the GPX 1.1 schema, and what comes
# out holds every feature with its names, depths and temperatures.
#   outputs.sh SAMPLE_DIR SCHEMA          (GDAL_DRIVER_PATH set)
set -eu
sample=$(cd "$1" && pwd) schema=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
fsh=$sample/ARCHIVE.FSH adm=$sample/TRACK.ADM

# run NAME CMD...: the command succeeds and reports no error of its own
# (GDAL's GPX writer says ERROR for each field that GPX has no element for
# unless extensions are asked for: those lines are expected).
run() {
  local name=$1
  shift
  local status=0
  "$@" > "$name.out" 2> "$name.err" || status=$?
  [ "$status" = 0 ] || { cat "$name.err"; fail "$name: $* exited $status"; }
  if grep -v "is not supported in GPX schema" "$name.err" | grep -q ERROR; then
    cat "$name.err"
    fail "$name: $* reported an error"
  fi
}
valid() { xmllint --noout --nonet --schema "$schema" "$1" 2> xmllint.err || { cat xmllint.err; fail "$1 is not valid GPX 1.1"; }; }

run gpx_fsh ogr2ogr -f GPX out.gpx "$fsh"
valid out.gpx
run gpx_adm ogr2ogr -f GPX track.gpx "$adm"
valid track.gpx
run gpx_ext ogr2ogr -f GPX -dsco GPX_USE_EXTENSIONS=YES ext.gpx "$fsh"
valid ext.gpx
run gpx_ext_adm ogr2ogr -f GPX -dsco GPX_USE_EXTENSIONS=YES ext_track.gpx "$adm"
valid ext_track.gpx
run kml_fsh ogr2ogr -f KML out.kml "$fsh"
run kml_adm ogr2ogr -f KML track.kml "$adm"
if ogrinfo --formats | grep -q '^ *LIBKML '; then
  run libkml_fsh ogr2ogr -f LIBKML lib.kml "$fsh"
  run libkml_time ogr2ogr --config LIBKML_TIMESTAMP_FIELD time -f LIBKML lib_time.kml "$fsh"
  run libkml_adm ogr2ogr -f LIBKML lib_track.kml "$adm"
fi
run shp_fsh ogr2ogr -f "ESRI Shapefile" shp "$fsh"
run shp_adm ogr2ogr -f "ESRI Shapefile" shp_track "$adm"
run csv_fsh ogr2ogr -f CSV csv "$fsh"
run csv_adm ogr2ogr -f CSV track.csv "$adm"

/usr/bin/python3 - "$fsh" "$adm" <<'EOF' || fail "contents"
import csv, os, sys
import xml.etree.ElementTree as ET
from osgeo import gdal, ogr
gdal.UseExceptions()
fsh, adm = sys.argv[1:3]
G = "{http://www.topografix.com/GPX/1/1}"
O = "{http://osgeo.org/gdal}"
K = "{http://www.opengis.net/kml/2.2}"
bad = []

def check(cond, what):
    if not cond:
        bad.append(what)

held = []  # the datasets outlive their features

def features(path, layer):
    held.append(gdal.OpenEx(path, gdal.OF_VECTOR))
    return list(held[-1].GetLayerByName(layer))

def num(f, field):
    return f.GetField(field) if f.IsFieldSetAndNotNull(field) else None

src = {name: features(fsh, name) for name in ("waypoints", "routes", "route_points", "tracks", "track_points")}
src_adm = features(adm, "track_points")

# GPX: one wpt per waypoint; the route points and track points layers give
# rte and trk elements (the routes and tracks layers a second, plain copy
# of each) whose points have the features' names and, with extensions, the
# features' depths and temperatures.
def gpx(path):
    return ET.parse(path).getroot()

def ext(e, tag):
    x = e.find(G + "extensions/" + O + tag)
    return None if x is None else float(x.text)

root = gpx("out.gpx")
check([w.findtext(G + "name") for w in root.findall(G + "wpt")] == [f.GetField("name") for f in src["waypoints"]],
      "GPX waypoint names")
check([w.findtext(G + "cmt") for w in root.findall(G + "wpt")] == [f.GetField("cmt") for f in src["waypoints"]],
      "GPX waypoint comments")
check(len(root.findall(G + "trk")) == 2 * len(src["tracks"]), "GPX tracks")
check(root.find(G + "trk/" + G + "name").text == src["tracks"][0].GetField("name"), "GPX track name")
check(root.find(G + "wpt/" + G + "time").text == "2024-06-15T08:00:00Z", "GPX waypoint time")
check(root.find(G + "wpt/" + G + "extensions") is None, "GPX extensions without the option")
track = gpx("track.gpx")
check(len(track.findall(G + "trk/" + G + "trkseg/" + G + "trkpt")) == len(src_adm), "GPX of the ADM file")
check(track.findtext(G + "trk/" + G + "name") == "Schlei soundings", "GPX ADM track name")
check([p.findtext(G + "time") for p in track.iter(G + "trkpt")][0] == "2024-06-16T06:30:00Z", "GPX ADM time")

def carried(root, path, feats, what):
    # The elements written from a point layer: the last len(feats) of them.
    elems = root.findall(path)[-len(feats):] if feats else []
    for field in ("depth_m", "water_temp_c"):
        got = [ext(e, field) for e in elems]
        # The writer's digits: 15 significant ones.
        want = [None if num(f, field) is None else float("%.15g" % num(f, field)) for f in feats]
        check(got == want, "%s %s: %s, want %s" % (what, field, got, want))

ext_root = gpx("ext.gpx")
carried(ext_root, G + "wpt", src["waypoints"], "GPX waypoints")
carried(ext_root, G + "rte/" + G + "rtept", src["route_points"], "GPX route points")
carried(ext_root, G + "trk/" + G + "trkseg/" + G + "trkpt", src["track_points"], "GPX track points")
carried(gpx("ext_track.gpx"), G + "trk/" + G + "trkseg/" + G + "trkpt", src_adm, "GPX ADM track points")

# KML and LIBKML: a placemark per feature, depths as the features have them.
def placemarks(path):
    return list(ET.parse(path).getroot().iter(K + "Placemark"))

def simple(p, name):
    for d in p.iter():
        if d.tag.endswith("SimpleData") and d.get("name") == name:
            return d.text
    return None

all_fsh = sum(len(v) for v in src.values())
for path, n in (("out.kml", all_fsh), ("track.kml", len(src_adm)), ("lib.kml", all_fsh),
                ("lib_time.kml", all_fsh), ("lib_track.kml", len(src_adm))):
    if not os.path.exists(path) and path.startswith("lib"):
        continue  # no LIBKML in this GDAL
    pm = placemarks(path)
    check(len(pm) == n, "%s: %d placemarks, want %d" % (path, len(pm), n))
    check(any(p.findtext(K + "name") == "Kiel Marina" for p in pm) or path.find("track") >= 0, path + " names")
    depths = [simple(p, "depth_m") for p in pm if simple(p, "depth_m") is not None]
    check(depths and all(float(d) == round(float(d), 2) for d in depths), path + " depths %s" % depths[:3])
if os.path.exists("lib_time.kml"):
    when = [e.text for e in ET.parse("lib_time.kml").getroot().iter(K + "when")]
    check("2024-06-15T08:00:00Z" in when, "LIBKML time stamp: %s" % when[:3])

# Shapefile: the names as the Shapefile driver cuts them to ten characters.
for layer, feats in src.items():
    got = features("shp", layer)
    check(len(got) == len(feats), "Shapefile %s count" % layer)
pts = features("shp", "track_points")
check([num(f, "depth_m") for f in pts] == [num(f, "depth_m") for f in src["track_points"]], "Shapefile depths")
check([num(f, "water_temp") for f in pts] == [num(f, "water_temp_c") for f in src["track_points"]],
      "Shapefile temperatures")
check([f.GetField("track_fid") for f in pts] == [f.GetField("track_fid") for f in src["track_points"]],
      "Shapefile track_fid")
check([num(f, "depth_m") for f in features("shp_track", "track_points")] == [num(f, "depth_m") for f in src_adm],
      "Shapefile ADM depths")

# CSV: one file per layer, a comment with a comma stays one field.
for layer, feats in src.items():
    rows = list(csv.DictReader(open("csv/%s.csv" % layer, newline="")))
    check(len(rows) == len(feats), "CSV %s count" % layer)
    if layer == "waypoints":
        check(rows[0]["cmt"] == "Start, fuel dock" and rows[1]["cmt"] == "", "CSV comments %r" % rows[:2])
rows = list(csv.DictReader(open("track.csv", newline="")))
check([r["depth_m"] for r in rows] == ["2.4", "3.1", "4.75", "", "5.2", "4.9"], "CSV ADM depths %s" % [r["depth_m"] for r in rows])

for b in bad:
    print("FAIL", b)
sys.exit(1 if bad else 0)
EOF
echo "outputs: ok"
