"""Parses an SVG document as XML; prints the counts of its marks."""
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
root = ET.parse(sys.argv[1]).getroot()
if root.tag != SVG + "svg":
    sys.exit("root is " + root.tag)
points = [e for e in root.iter(SVG + "circle") if e.get("class") == "point"]
listed = [e for e in root.iter(SVG + "path") if e.get("class") == "listed"]
labels = [e for e in root.iter(SVG + "text") if e.get("class") == "label"]
for e in points:
    float(e.get("cx")), float(e.get("cy"))
legend = " ".join("".join(t.itertext()) for t in root.iter(SVG + "text") if t.text and "dividers read" in t.text)
ranks = sorted(int(r) for t in labels for r in t.text.split(","))
print("points %d listed %d labelled %s" % (len(points), len(listed), ",".join(map(str, ranks))))
print(legend)
