#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a generated archive, converts it to OSM and GPX, and has the real
# clients read both documents; the counts they must find are those the
# fixture builder reports having written.
#   generated_clients.sh FIXGEN BRINECAST DESCRIPTION SCHEMA
set -eu
fixgen=$1 brinecast=$2 desc=$3 schema=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

counts=$("$fixgen" "$desc" "$work/in.fsh")
eval "$counts"  # waypoints= routes= route_points= tracks= track_points=
"$brinecast" -q -f gpx < "$work/in.fsh" > "$work/out.gpx"
"$brinecast" -q < "$work/in.fsh" > "$work/out.osm"
"$here/clients.sh" gpx "$work/out.gpx" "$schema" "$waypoints" "$routes" "$route_points" "$tracks" "$track_points"
# Every track and route has at least two nodes, so each is a GDAL line.
"$here/clients.sh" osm "$work/out.osm" $((waypoints + route_points + track_points)) $((tracks + routes)) \
  $((tracks + routes))
