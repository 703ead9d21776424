#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# QGIS draws a card's tracks and routes when zoomed onto them, not only at
# their whole extent: a card whose lines hold parts of one point (a
# segment with one written point, a segment at one place, a route of one
# waypoint). Zoomed in, QGIS clips each line with GEOS, which refuses a
# part of one point ("point array must contain 0 or >1 elements") and
# then draws nothing of the line. Each layer is drawn alone in pure red
# on white, at the view a user zooms onto and at its whole extent; every
# view must show red pixels, and no GDAL or GEOS error may reach standard
# error.
#   qgis_render.py FIXGEN DATA_DIR   (GDAL_DRIVER_PATH, QT_QPA_PLATFORM=offscreen)
import os
import subprocess
import sys
import tempfile

from qgis.core import QgsApplication, QgsLineSymbol, QgsMapRendererParallelJob, QgsMapSettings, QgsRectangle, \
    QgsVectorLayer
from qgis.PyQt.QtCore import QSize
from qgis.PyQt.QtGui import QColor

fixgen, data = sys.argv[1:3]
work = tempfile.mkdtemp()
card = os.path.join(work, "ARCHIVE.FSH")
subprocess.run([fixgen, os.path.join(data, "one_point_parts.txt"), card], check=True)
stderr = tempfile.TemporaryFile()
os.dup2(stderr.fileno(), 2)
app = QgsApplication([], False)
app.initQgis()


def red_pixels(layer, extent):
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setBackgroundColor(QColor(255, 255, 255))
    settings.setOutputSize(QSize(400, 400))
    settings.setExtent(extent)
    job = QgsMapRendererParallelJob(settings)
    job.start()
    job.waitForFinished()
    image = job.renderedImage()
    red = 0
    for y in range(0, image.height(), 2):
        for x in range(0, image.width(), 2):
            c = QColor(image.pixel(x, y))
            red += c.red() > 200 and c.green() < 80 and c.blue() < 80
    return red


bad = []
# The box of the track's longest segment (54.37 to 54.43 north), well
# inside the card's extent, and the route of two waypoints beside the one
# of one waypoint.
views = {"tracks": QgsRectangle(10.205, 54.365, 10.245, 54.435),
         "routes": QgsRectangle(10.215, 54.385, 10.24, 54.415)}
for name, zoomed in views.items():
    layer = QgsVectorLayer("%s|layername=%s" % (card, name), name, "ogr")
    if not layer.isValid():
        bad.append("%s: not valid" % name)
        continue
    layer.renderer().setSymbol(QgsLineSymbol.createSimple({"line_color": "255,0,0", "line_width": "1.5"}))
    whole = QgsRectangle(layer.extent())
    whole.scale(1.2)
    for view, extent in (("zoomed in", zoomed), ("whole extent", whole)):
        n = red_pixels(layer, extent)
        print("%s, %s: %d red pixels" % (name, view, n))
        if n < 20:
            bad.append("%s, %s: the line is not drawn (%d red pixels)" % (name, view, n))
stderr.seek(0)
for line in stderr.read().decode(errors="replace").splitlines():
    print("stderr:", line)
    if "ERROR" in line or "Exception" in line:
        bad.append("standard error: " + line)
for b in bad:
    print("FAIL", b)
print("qgis_render: %d problems" % len(bad))
sys.stdout.flush()
# QGIS 3.22 can crash while it shuts down its providers: leave at once.
os._exit(1 if bad else 0)
