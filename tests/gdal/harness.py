#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# GDAL's own conformance harness for vector drivers, test_ogrsf (built from
# Debian's gdal source package by tools/install-deps.sh), read-only on
# every fixture and on generated archives and ADM files, random and
# damaged: each input that one of the drivers opens must pass without a
# FAILURE or ERROR line, with and without DEPTH_AS_Z=NO.
#
#   harness.py TEST_OGRSF FIXGEN DATA_DIR N      (GDAL_DRIVER_PATH set)
#
# N inputs of each generated kind (random archives, random ADM files,
# damaged ones of each). The harness's status is not enough: it counts an
# input as passed when its only errors come from its attribute filter
# test, which puts a text field's value between quotes as it is, so that
# a value holding ' makes an SQL expression GDAL cannot parse. Those lines
# are told apart by what GDAL quotes: its parse error ("SQL Expression
# Parsing Error") is followed by the expression, and only an expression
# `FIELD = 'VALUE'` or `FIELD <> 'VALUE'` whose VALUE holds ' is the
# harness's quoting. In the layer where that happened (the run's output
# in order, through stdbuf), the harness's own lines about a filter that
# did not apply ("Attribute filter eliminated a feature unexpectedly",
# "GetFeatureCount() may not be taking attribute filter into account")
# are passed over too; every other line counts, there and everywhere.
import os
import random
import re
import subprocess
import sys
import tempfile

harness, fixgen, data, per_kind = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

if not os.access(harness, os.X_OK):
    print("FAIL: GDAL's harness %s is missing: tools/install-deps.sh builds it (the tests group)" % harness)
    sys.exit(1)

failures = []
opened = {}
excused = []  # the lines of the harness's own quoting

PARSE_ERROR = re.compile(r"^ERROR \d+: SQL Expression Parsing Error")
QUOTED_VALUE = re.compile(r"^\"?[A-Za-z_0-9]+\"? (=|<>) '(.*)'$")
# What the harness says when its filter did not apply.
FILTER_IGNORED = re.compile(r"^ERROR: (Attribute filter eliminated a feature unexpectedly"
                            r"|GetFeatureCount\(\) may not be taking attribute filter into account)")


def bad_lines(out):
    """The FAILURE and ERROR lines of a run, less those that come from
    the harness's quoting of a value that holds '."""
    bad = []
    quoting = False  # in this layer, a filter of the harness's own quoting
    lines = out.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("INFO: Testing layer "):
            quoting = False
        if not (line.startswith("FAILURE") or line.startswith("ERROR")):
            continue
        if PARSE_ERROR.match(line) and i + 1 < len(lines):
            m = QUOTED_VALUE.match(lines[i + 1])
            if m and "'" in m.group(2):
                quoting = True
                excused.append(line + " " + lines[i + 1])
                continue
        if quoting and FILTER_IGNORED.match(line):
            excused.append(line)
            continue
        bad.append(line)
    return bad


def run(case, path):
    for extra in ([], ["-oo", "DEPTH_AS_Z=NO"]):
        # stdbuf: the harness's lines and GDAL's errors in the order they
        # were written.
        p = subprocess.run(["stdbuf", "-oL", "-eL", harness, "-ro", path] + extra, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, errors="replace")
        out = p.stdout
        m = re.search(r"INFO: Open of `.*' using driver `([^']*)' successful", out)
        if not m or m.group(1) not in ("RL90FSH", "ADMTrack"):
            return None  # no card, or another driver's file
        opened[m.group(1)] = opened.get(m.group(1), 0) + 1
        for line in bad_lines(out):
            failures.append("%s%s: %s" % (case, " " + " ".join(extra) if extra else "", line))
    return True


def damage(b, rnd):
    """What a bad copy does to a file: bytes overwritten, a stretch of
    random bytes, a cut."""
    b = bytearray(b)
    for _ in range(rnd.randint(1, 4)):
        k = rnd.randrange(4)
        at = rnd.randrange(len(b)) if b else 0
        if k == 0 and b:
            b[at] = rnd.randrange(256)
        elif k == 1 and b:
            for i in range(at, min(len(b), at + rnd.randint(1, 64))):
                b[i] = rnd.randrange(256)
        elif k == 2 and len(b) > 45:
            del b[rnd.randint(45, len(b) - 1):]
        elif b:
            b[at] ^= 1 << rnd.randrange(8)
    return bytes(b)


def random_card(rnd, k):
    return ("archive flobs=auto\ngenerate waypoints=%d tracks=%d segments=%d points=%d routes=%d route_wpts=%d "
            "seed=%d%s\n" % (rnd.randint(0, 6), rnd.randint(0, 4), rnd.randint(1, 4), rnd.randint(1, 40),
                             rnd.randint(0, 3), rnd.randint(1, 5), k, " values=raw" if k % 2 else ""))


def random_adm(rnd, k):
    n = rnd.randint(0, 60)
    return ("adm\nfield type=0x2c text=\"Track %d\"\nfield type=0x2d int=%d size=4\nfield type=0x30 int=points size=4\n"
            "points %d seed=%d\n" % (k, n, n, k))


with tempfile.TemporaryDirectory() as work:
    def made(desc, name):
        d = os.path.join(work, name + ".txt")
        with open(d, "w") as f:
            f.write(desc)
        path = os.path.join(work, name)
        subprocess.run([fixgen, d, path], check=True, capture_output=True)
        return path

    ran = {"fixtures": 0}
    for name in sorted(os.listdir(data)):
        if name.endswith(".txt"):
            path = os.path.join(work, name[:-4])
            subprocess.run([fixgen, os.path.join(data, name), path], check=True, capture_output=True)
            ran["fixtures"] += bool(run(name[:-4], path))
    # The Z capabilities the harness reads, and none with DEPTH_AS_Z=NO
    # (the harness does not check that a 2D layer claims no Z).
    from osgeo import gdal
    gdal.UseExceptions()
    for name, driver in (("sample", "RL90FSH"), ("adm_sample", "ADMTrack")):
        for opts, z in (([], True), (["DEPTH_AS_Z=NO"], False)):
            ds = gdal.OpenEx(os.path.join(work, name), gdal.OF_VECTOR, allowed_drivers=[driver], open_options=opts)
            where = "%s %s" % (name, " ".join(opts))
            if bool(ds.TestCapability(gdal.ogr.ODsCZGeometries)) != z:
                failures.append("%s: ODsCZGeometries is not %s" % (where, z))
            for layer in (ds.GetLayer(i) for i in range(ds.GetLayerCount())):
                want = z and layer.GetGeomType() != gdal.ogr.wkbLineString and \
                    layer.GetGeomType() != gdal.ogr.wkbMultiLineString
                if bool(layer.TestCapability(gdal.ogr.OLCZGeometries)) != want:
                    failures.append("%s %s: OLCZGeometries is not %s" % (where, layer.GetName(), want))
            if ds.GetDriver().GetMetadataItem(gdal.DCAP_Z_GEOMETRIES) != "YES":
                failures.append("%s: no DCAP_Z_GEOMETRIES" % driver)
    # A name that holds ': the harness's quoting, which must be told apart.
    quote = made('archive flobs=auto\nflob\nwpt guid=0-0-0-1 pos=54.3,10.1 name="Skipper\'s Buoy" cmt="x"\n'
                 'wpt guid=0-0-0-2 pos=54.3,10.2 name="Pier" cmt="y"\n', "quote")
    run("a waypoint named Skipper's Buoy", quote)
    rnd = random.Random(35)
    for kind, make in (("archive", random_card), ("adm", random_adm)):
        ran[kind] = ran[kind + " damaged"] = 0
        for k in range(per_kind):
            desc = make(rnd, k)
            path = made(desc, "%s%d" % (kind, k))
            first = desc.split("\n")[1 if kind == "archive" else 4]
            ran[kind] += bool(run("random %s %d (%s)" % (kind, k, first), path))
            with open(path, "rb") as f:
                whole = f.read()
            for m in range(8):  # until a damaged copy opens, at most 8 tries
                with open(path + ".bad", "wb") as f:
                    f.write(damage(whole, rnd))
                if run("damaged %s %d (%s, try %d)" % (kind, k, first, m), path + ".bad"):
                    ran[kind + " damaged"] += 1
                    break

print("test_ogrsf ran on %s; opened by %s; %d lines of its own quoting of ' passed over%s" %
      (ran, opened, len(excused), (", the first: " + excused[0]) if excused else ""))
# Each kind must have been tried, by both drivers.
for kind, n in ran.items():
    if n == 0:
        failures.append("no %s input was opened" % kind)
for d in ("RL90FSH", "ADMTrack"):
    if not opened.get(d):
        failures.append("the %s driver opened nothing" % d)
for f in failures[:60]:
    print("FAIL", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
