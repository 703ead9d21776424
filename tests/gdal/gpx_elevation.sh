#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Depth on the GPX path: the card's GPX as GDAL writes it, with the command
# that docs/GDAL.md gives, exits 0 without an error, is valid GPX 1.1, and
# holds every point's <ele> with the value that brinecast -f gpx writes
# for the same point, point by point (to brinecast's one decimal; a track
# point without a depth, which brinecast writes as 0.0, has none); GPSBabel
# reads those elevations back as altitudes.
#   gpx_elevation.sh FIXGEN BRINECAST DATA_DIR SCHEMA      (GDAL_DRIVER_PATH set)
set -eu
fixgen=$1 brinecast=$2 data=$3 schema=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
for card in sample generated edges one_point_parts; do
  "$fixgen" "$data/$card.txt" "$work/$card.fsh" > /dev/null
  "$brinecast" -q -f gpx < "$work/$card.fsh" > "$work/$card.brine.gpx"
  status=0
  ogr2ogr -f GPX -dsco GPX_USE_EXTENSIONS=YES "$work/$card.gpx" "$work/$card.fsh" waypoints route_points track_points \
    2> "$work/$card.err" || status=$?
  if [ "$status" != 0 ] || grep -q ERROR "$work/$card.err"; then
    echo "FAIL $card: ogr2ogr exited $status:"; cat "$work/$card.err"; fail=1; continue
  fi
  xmllint --noout --nonet --schema "$schema" "$work/$card.gpx" 2> "$work/xmllint.err" ||
    { echo "FAIL $card: not valid GPX 1.1"; head -5 "$work/xmllint.err"; fail=1; }
  gpsbabel -t -i gpx -f "$work/$card.gpx" -o unicsv -F "$work/$card.babel.csv"
  /usr/bin/python3 - "$work/$card" <<'PY' || fail=1
import csv, sys
import xml.etree.ElementTree as ET
base = sys.argv[1]
G = "{http://www.topografix.com/GPX/1/1}"
bad = []
def points(path):
    root = ET.parse(path).getroot()
    return {kind: [p.findtext(G + "ele") for p in root.iterfind(path_)]
            for kind, path_ in (("wpt", G + "wpt"), ("rtept", G + "rte/" + G + "rtept"),
                                ("trkpt", G + "trk/" + G + "trkseg/" + G + "trkpt"))}
gdal, brine = points(base + ".gpx"), points(base + ".brine.gpx")
shown = 0
for kind in gdal:
    if len(gdal[kind]) != len(brine[kind]):
        bad.append("%s: %d points, brinecast writes %d" % (kind, len(gdal[kind]), len(brine[kind])))
        continue
    for i, (g, b) in enumerate(zip(gdal[kind], brine[kind])):
        if g is None:
            # No depth: brinecast writes no ele, but 0.0 for a track point.
            ok = b is None or (kind == "trkpt" and b == "0.0")
        else:
            ok = b is not None and "%.1f" % float(g) == b
            shown += 1
        if not ok:
            bad.append("%s %d: ele %s, brinecast %s" % (kind, i, g, b))
if shown == 0:
    bad.append("no elevation written")
# GPSBabel's altitudes of the track points: GDAL's elevations.
rows = list(csv.DictReader(open(base + ".babel.csv", newline="")))
alts = [r.get("Altitude") or None for r in rows]
want = [g for g in gdal["trkpt"]]
# GPSBabel's table has one decimal, rounded its own way at the halves.
if len(alts) != len(want) or any((a is None) != (w is None) or (a is not None and abs(float(a) - float(w)) > 0.0501)
                                 for a, w in zip(alts, want)):
    bad.append("GPSBabel altitudes %s, the elevations %s" % (alts[:5], want[:5]))
for b in bad[:20]:
    print("FAIL", base, b)
print("%s: %d elevations compared, %d problems" % (base.rsplit("/", 1)[-1], shown, len(bad)))
sys.exit(1 if bad else 0)
PY
done
[ "$fail" = 0 ] && echo "gpx_elevation: ok"
exit $fail
