#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Draws the bundled sample with QGIS, headless, through the GDAL plugin:
# the track, the soundings coloured by depth, the waypoints and the route.
#   GDAL_DRIVER_PATH=build/gdal/plugins QT_QPA_PLATFORM=offscreen \
#     /usr/bin/python3 docs/make_picture.py build/sample/ARCHIVE.FSH docs/sample.png
import os
import sys

from qgis.core import (QgsApplication, QgsClassificationEqualInterval, QgsGraduatedSymbolRenderer,
                       QgsLineSymbol, QgsMapRendererParallelJob, QgsMapSettings, QgsMarkerSymbol,
                       QgsPalLayerSettings, QgsRectangle, QgsStyle, QgsTextFormat, QgsVectorLayer,
                       QgsVectorLayerSimpleLabeling)
from qgis.PyQt.QtCore import QSize
from qgis.PyQt.QtGui import QColor

archive, png = sys.argv[1:3]
app = QgsApplication([], False)
app.initQgis()


def load(name):
    lyr = QgsVectorLayer("%s|layername=%s" % (archive, name), name, "ogr")
    if not lyr.isValid():
        print("cannot load", name)
        os._exit(1)
    return lyr


route = load("routes")
route.setRenderer(route.renderer().clone())
route.renderer().setSymbol(QgsLineSymbol.createSimple({"line_color": "120,120,120", "line_width": "0.5",
                                                      "line_style": "dash"}))
track = load("tracks")
track.renderer().setSymbol(QgsLineSymbol.createSimple({"line_color": "30,60,140", "line_width": "0.7"}))
points = load("track_points")
renderer = QgsGraduatedSymbolRenderer("depth_m")
renderer.setClassificationMethod(QgsClassificationEqualInterval())
renderer.setSourceSymbol(QgsMarkerSymbol.createSimple({"size": "4", "outline_color": "40,40,40"}))
renderer.setSourceColorRamp(QgsStyle().defaultStyle().colorRamp("Blues"))
renderer.updateClasses(points, 5)
points.setRenderer(renderer)
wpts = load("waypoints")
wpts.renderer().setSymbol(QgsMarkerSymbol.createSimple({"name": "star", "color": "200,40,40", "size": "5"}))
label = QgsPalLayerSettings()
label.fieldName = "name"
fmt = QgsTextFormat()
fmt.setSize(10)
label.setFormat(fmt)
wpts.setLabeling(QgsVectorLayerSimpleLabeling(label))
wpts.setLabelsEnabled(True)

settings = QgsMapSettings()
settings.setLayers([wpts, points, track, route])
settings.setBackgroundColor(QColor(235, 243, 250))
settings.setOutputSize(QSize(900, 600))
extent = QgsRectangle(wpts.extent())
extent.combineExtentWith(points.extent())
extent.scale(1.5)
settings.setExtent(extent)
job = QgsMapRendererParallelJob(settings)
job.start()
job.waitForFinished()
job.renderedImage().save(png, "png")
print("wrote", png)
sys.stdout.flush()
os._exit(0)
