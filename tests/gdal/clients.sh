#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# GDAL's own tools and Python read the bundled sample through the plugin:
# ogrinfo (layers, counts, field types), ogr2ogr to GeoPackage, GeoJSON,
# GPX (valid against the GPX 1.1 schema) and CSV (a comment with a comma
# stays one field for Python's csv module), /vsizip/ and /vsigzip/, and
# two datasets read in two threads.
#   clients.sh SAMPLE_DIR SCHEMA          (GDAL_DRIVER_PATH set)
set -eu
sample=$1 schema=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

ogrinfo --formats | grep -q 'RL90FSH -vector-' || fail "RL90FSH not registered"
ogrinfo --formats | grep -q 'ADMTrack -vector-' || fail "ADMTrack not registered"

# The help topic is the drivers' manual, a file that is there.
for d in RL90FSH ADMTrack; do
  topic=$(gdalinfo --format "$d" | sed -n 's/^ *Help Topic: //p')
  head -n 1 "$topic" 2> /dev/null | grep -q '^# RL90FSH and ADMTrack: GDAL vector drivers' ||
    fail "$d help topic '$topic' is not the manual"
done

# A file that is no card: GDAL says only that no driver took it, and
# CPL_DEBUG shows why this one did not, as docs/GDAL.md says.
printf 'a text of forty bytes, not an archive..\n' > "$work/notes.fsh"
printf 'twenty bytes of text' > "$work/short.fsh"
for f in "notes.fsh:its first 15 bytes are not RL90 FLASH FILE" \
         "short.fsh:its 20 bytes are fewer than the 28 of the archive header"; do
  out=$(ogrinfo --debug on -ro "$work/${f%%:*}" 2>&1) && fail "ogrinfo opened ${f%%:*}"
  grep -qE "Unable to open datasource|not recognized as a supported file format" <<< "$out" || fail "${f%%:*}: $out"
  grep -qF "RL90FSH: $work/${f%%:*}: not a card: ${f#*:}" <<< "$out" || fail "${f%%:*} under CPL_DEBUG: $out"
done

# Under CPL_DEBUG the plugin logs what its reader reads from the card, but
# not the programs' decoding trace ("decoding 0x..", "route21", "track
# meta"), which is theirs alone.
out=$(ogrinfo --debug on -ro -al "$sample/ARCHIVE.FSH" 2>&1 > /dev/null)
grep -q "^RL90FSH: offset = " <<< "$out" || fail "the reader's log is not under CPL_DEBUG: $out"
trace=$(grep -E "^RL90FSH: (decoding|route21$|track meta$)" <<< "$out") &&
  fail "the programs' decoding trace under CPL_DEBUG: $trace"

# Layers and counts of the sample (tests/data/sample.txt).
ogrinfo -ro -so -al "$sample/ARCHIVE.FSH" > "$work/info" 2> "$work/info.err"
[ -s "$work/info.err" ] && { cat "$work/info.err"; fail "ogrinfo wrote to standard error"; }
got=$(grep -E '^(Layer name|Feature Count)' "$work/info" | paste -d' ' - - | tr '\n' ';')
want='Layer name: waypoints Feature Count: 4;Layer name: routes Feature Count: 1;Layer name: route_points Feature Count: 2;Layer name: tracks Feature Count: 1;Layer name: track_points Feature Count: 7;'
[ "$got" = "$want" ] || fail "ogrinfo layers: $got"
for f in 'depth_m: Real' 'water_temp_c: Real' 'time: DateTime' 'track_fid: Integer' 'track_seg_id: Integer' 'cmt: String' 'sym: Integer' 'name: String'; do
  grep -q "^$f" "$work/info" || fail "no field $f"
done
grep -q 'Geometry: Multi Line String' "$work/info" || fail "tracks are not MultiLineString"
ogrinfo -ro -so "$sample/TRACK.ADM" track_points | grep -q 'Feature Count: 6' || fail "ADM track points"
ogrinfo -ro -so "$sample/TRACK.ADM" track_points | grep -q 'TRACK_NAME=Schlei soundings' || fail "ADM metadata"

# ogrinfo -sql asks for update first: the drivers decline it without an
# error, and the file opens read-only.
for f in ARCHIVE.FSH TRACK.ADM; do
  ogrinfo "$sample/$f" -sql "SELECT COUNT(*) FROM track_points" > "$work/sql" 2> "$work/sql.err"
  [ -s "$work/sql.err" ] && { cat "$work/sql.err"; fail "ogrinfo -sql on $f wrote to standard error"; }
  grep -q 'COUNT_\* (Integer) = [67]$' "$work/sql" || fail "ogrinfo -sql on $f"
done

# Conversions.
ogr2ogr -f GPKG "$work/card.gpkg" "$sample/ARCHIVE.FSH"
[ "$(ogrinfo -ro -so "$work/card.gpkg" track_points | sed -n 's/^Feature Count: //p')" = 7 ] || fail "GPKG"
ogr2ogr -f GeoJSON "$work/points.geojson" "$sample/ARCHIVE.FSH" track_points
grep -q '"depth_m": 4.5' "$work/points.geojson" || fail "GeoJSON depth"
ogr2ogr -f GPX "$work/card.gpx" "$sample/ARCHIVE.FSH" waypoints routes tracks -lco FORCE_GPX_TRACK=YES \
  -dsco GPX_USE_EXTENSIONS=YES 2> "$work/gpx.err" || { cat "$work/gpx.err"; fail "ogr2ogr GPX"; }
xmllint --noout --nonet --schema "$schema" "$work/card.gpx" 2> "$work/xmllint.err" ||
  { cat "$work/xmllint.err"; fail "the GPX of ogr2ogr is not valid"; }
ogr2ogr -f CSV "$work/waypoints.csv" "$sample/ARCHIVE.FSH" waypoints -lco GEOMETRY=AS_XY
/usr/bin/python3 - "$work/waypoints.csv" <<'EOF' || fail "CSV"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="")))
assert len(rows) == 4, rows
first = rows[0]
assert first["name"] == "Kiel Marina" and first["cmt"] == "Start, fuel dock", first
assert all(len(r) == len(rows[0]) for r in rows)
EOF

# Virtual paths.
/usr/bin/python3 -c "import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); z.write(sys.argv[2],'ARCHIVE.FSH')" \
  "$work/card.zip" "$sample/ARCHIVE.FSH"
ogrinfo -ro -so "/vsizip/$work/card.zip/ARCHIVE.FSH" track_points | grep -q 'Feature Count: 7' || fail "/vsizip/"
gzip -c "$sample/TRACK.ADM" > "$work/TRACK.ADM.gz"
ogrinfo -ro -so "/vsigzip/$work/TRACK.ADM.gz" track_points | grep -q 'Feature Count: 6' || fail "/vsigzip/"

# Python, two datasets in two threads, and GetFeature by FID.
/usr/bin/python3 - "$sample/ARCHIVE.FSH" <<'EOF' || fail "Python"
import sys, threading
from osgeo import gdal, ogr
gdal.UseExceptions()
path = sys.argv[1]
def dump():
    ds = gdal.OpenEx(path, gdal.OF_VECTOR)
    return [(l.GetName(), [f.ExportToJson() for f in l]) for l in (ds.GetLayer(i) for i in range(ds.GetLayerCount()))]
want = dump()
got = [None, None]
def work(i):
    for _ in range(50):
        got[i] = dump()
t = [threading.Thread(target=work, args=(i,)) for i in range(2)]
[x.start() for x in t]
[x.join() for x in t]
assert got[0] == want and got[1] == want
ds = gdal.OpenEx(path, gdal.OF_VECTOR)
lyr = ds.GetLayerByName("track_points")
f = lyr.GetFeature(5)
assert f.GetFID() == 5 and f.GetField("track_seg_id") == 1, f.ExportToJson()
lyr.SetAttributeFilter("depth_m > 5")
assert lyr.GetFeatureCount() == sum(1 for f in lyr)
lyr.SetAttributeFilter(None)
lyr.SetSpatialFilterRect(10.15, 54.33, 10.5, 54.6)
assert 0 < lyr.GetFeatureCount() < 7
# A waypoint without depth or temperature has them null, not a marker.
wp = ds.GetLayerByName("waypoints")
assert any(not f.IsFieldSetAndNotNull("depth_m") for f in wp)
EOF
echo "clients: ok"
