# SPDX-License-Identifier: MIT
# The counts each client must find in the golden documents, from their
# fixture descriptions in tests/data. The GPX schema excludes longitude
# 180.0 and anything below -180.0, which the converter writes for points
# exactly on the antimeridian (raw east 2147483647 and -2147483648): such
# points are kept out of these fixtures.
#            name     waypoints routes route_points tracks track_points
clients_gpx(sample    4 1 2 1 7)
clients_gpx(edges     5 2 1 4 9)
clients_gpx(damaged   1 5 1 1 2)
clients_gpx(ids       2 1 2 1 3)
clients_gpx(escape    5 1 0 2 2)
clients_gpx(limits    4 2 3 1 4)
clients_gpx(memo_keys 2 0 0 1 2)
#            name     nodes ways lines (ways of two nodes or more)
clients_osm(sample    13 2 2)
clients_osm(edges     15 6 2)
clients_osm(damaged   4 6 1)
clients_osm(ids       7 2 2)
clients_osm(escape    7 3 1)
clients_osm(limits    11 3 2)
clients_osm(memo_keys 4 1 1)
