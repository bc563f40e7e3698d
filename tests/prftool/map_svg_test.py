#!/usr/bin/env python3
"""prftool map, run as a program: the SVG parses as XML, its rects tile every byte of the
file in the kinds and colours --json names, each titled with its range and owner, with a
legend of every kind; a file past 64 KB gets the 64 KB mark. Usage: map_svg_test.py PRFTOOL"""
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PRFTOOL = sys.argv[1]
SVG = "{http://www.w3.org/2000/svg}"
COLOURS = {"header": "#404040", "application": "#1f77b4", "key": "#2ca02c", "name": "#9467bd",
           "value": "#ff7f0e", "free": "#e0e0e0", "descriptor": "#8c564b", "lost": "#d62728"}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*args, stdin=""):
    return subprocess.run([PRFTOOL, *args], input=stdin.encode(), capture_output=True)


def picture(profile, svg):
    done = run("map", profile, "--svg", svg)
    check(done.returncode == 0 and done.stdout == b"", "map --svg: %r" % (done,))
    ranges = json.loads(run("map", profile, "--json").stdout)["ranges"]
    return ranges, ET.parse(svg).getroot()


with tempfile.TemporaryDirectory() as d:
    small = os.path.join(d, "small.ini")
    ops = "set\tAlpha\tk0\tzero\nset\tAlpha\tk1\tone\nset\tBeta\tk2\ttwo\ndelkey\tAlpha\tk1\n"
    check(run("apply", small, stdin=ops).returncode == 0, "apply")
    size = os.path.getsize(small)
    ranges, root = picture(small, os.path.join(d, "small.svg"))

    # The ranges tile the file, and hold what the fixture holds.
    at = 0
    for r in ranges:
        check(r["start"] == at and r["end"] > r["start"], "range %r does not follow %d" % (r, at))
        at = r["end"]
    check(at == size, "ranges end at %d, the file at %d" % (at, size))
    kinds = [r["kind"] for r in ranges]
    check(kinds[0] == "header" and kinds.count("application") == 2 and kinds.count("key") == 2,
          "kinds %r" % kinds)
    check("free" in kinds and "descriptor" in kinds, "no free block after a delete: %r" % kinds)
    check(any(r["owner"] == 'value of key "k2" of "Beta" (4 of 4 bytes used)' for r in ranges),
          "owners %r" % [r["owner"] for r in ranges])

    # One rect per range (the file is smaller than a row), in its colour, titled.
    rects = root.find(SVG + "g[@id='ranges']").findall(SVG + "rect")
    check(len(rects) == len(ranges), "%d rects for %d ranges" % (len(rects), len(ranges)))
    for rect, r in zip(rects, ranges):
        check(rect.get("fill") == COLOURS[r["kind"]], "rect %r for %r" % (rect.attrib, r))
        check((int(rect.get("data-start")), int(rect.get("data-end"))) == (r["start"], r["end"]),
              "rect %r for %r" % (rect.attrib, r))
        title = rect.find(SVG + "title").text
        check(title == "%d..%d %s: %s" % (r["start"], r["end"], r["kind"], r["owner"]),
              "title %r for %r" % (title, r))
    widths = sum(float(rect.get("width")) for rect in rects)
    check(abs(widths - 1024) < 0.01, "the strip is %f pixels wide" % widths)
    legend = root.find(SVG + "g[@id='legend']")
    check([t.text for t in legend.findall(SVG + "text")] == list(COLOURS), "legend")
    check([x.get("fill") for x in legend.findall(SVG + "rect")] == list(COLOURS.values()),
          "legend colours")
    check(root.find(SVG + "g[@id='mark-64k']") is None, "a 64 KB mark on a small file")

    # Past 64 KB: rows of 4096 bytes and the mark at the start of row 16.
    big = os.path.join(d, "big.ini")
    ops = "".join("data\tApp\tkey%d\t%s\n" % (i, "ab" * 1000) for i in range(70))
    check(run("apply", big, stdin=ops).returncode == 0, "apply big")
    ranges, root = picture(big, os.path.join(d, "big.svg"))
    mark = root.find(SVG + "g[@id='mark-64k']")
    check(mark is not None and mark.find(SVG + "line").get("y1") == str(24 + 16 * 12), "64 KB mark")
    rects = root.find(SVG + "g[@id='ranges']").findall(SVG + "rect")
    rows = {rect.get("y") for rect in rects}
    check(len(rows) == (os.path.getsize(big) + 4095) // 4096, "%d rows" % len(rows))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
