#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A layer's Arrow stream read batch by batch through GDAL's Python
# (GetArrowStreamAsNumPy), each batch dropped before the next, as a
# streaming reader takes it; prints the records read and the layer's count.
#   arrow_tracks.py FILE [LAYER]      (GDAL_DRIVER_PATH set)
import sys

from osgeo import gdal

gdal.UseExceptions()
ds = gdal.OpenEx(sys.argv[1], gdal.OF_VECTOR, allowed_drivers=["RL90FSH"])
lyr = ds.GetLayerByName(sys.argv[2] if len(sys.argv) > 2 else "tracks")
n = 0
for batch in lyr.GetArrowStreamAsNumPy(["USE_MASKED_ARRAYS=NO"]):
    n += len(batch["wkb_geometry"])
print(n, lyr.GetFeatureCount())
