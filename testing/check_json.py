"""Reads a ranked list in JSON strictly; prints one line per object."""
import json
import sys

KEYS = ["rank", "upper", "lower", "parts", "upper_ohms", "lower_ohms", "vo", "vo_load", "error_pct",
        "worst_low", "worst_high", "current_ma", "ri_ohms", "line"]


def refuse(constant):
    raise ValueError("not JSON: " + constant)


with open(sys.argv[1], encoding="ascii") as f:
    rows = json.load(f, parse_constant=refuse)
if not isinstance(rows, list):
    sys.exit("not an array")
for row in rows:
    if not isinstance(row, dict) or list(row.keys()) != KEYS:
        sys.exit("bad keys: %r" % (row,))
    for key in KEYS:
        want = str if key in ("upper", "lower") else (int, float)
        if not isinstance(row[key], want) or isinstance(row[key], bool):
            sys.exit("bad value for %s: %r" % (key, row[key]))
    print("\t".join(repr(row[k]) if isinstance(row[k], float) else str(row[k]) for k in KEYS))
