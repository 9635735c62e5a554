"""Reads resdiv-find's JSON strictly: an object of the inputs and the
dividers, every field of one type in every row, each leg's parts adding up
to its ohms.  Prints the inputs as name=value lines, then one line per row."""
import json
import sys

COLUMNS = ["rank", "upper", "lower", "parts", "upper_ohms", "lower_ohms", "vo", "vo_load", "error_pct",
           "worst_low", "worst_high", "worst_low_pct", "worst_high_pct", "current_ma", "ri_ohms",
           "part_w_max", "part_v_max", "upper_join", "upper_parts", "lower_join", "lower_parts"]


def refuse(constant):
    raise ValueError("not JSON: " + constant)


def kind(value):
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, (int, float)):
        return "number"
    return type(value).__name__


with open(sys.argv[1], encoding="ascii") as f:
    doc = json.load(f, parse_constant=refuse)
if not isinstance(doc, dict) or list(doc.keys()) != ["inputs", "dividers"]:
    sys.exit("bad document keys")
for name, value in doc["inputs"].items():
    print("%s=%s" % (name, json.dumps(value)))
types = {}
for row in doc["dividers"]:
    if list(row.keys()) != COLUMNS:
        sys.exit("bad keys: %r" % (list(row.keys()),))
    for key in COLUMNS:
        if types.setdefault(key, kind(row[key])) != kind(row[key]):
            sys.exit("%s changes type: %r" % (key, row[key]))
    for side in ("upper", "lower"):
        parts = [p["ohms"] for p in row[side + "_parts"]]
        join = row[side + "_join"]
        ohms = parts[0] if join == "single" else sum(parts) if join == "series" else \
            parts[0] * parts[1] / (parts[0] + parts[1])
        if abs(ohms - row[side + "_ohms"]) > 1e-9 * ohms:
            sys.exit("%s parts make %r, not %r" % (side, ohms, row[side + "_ohms"]))
        if "+".join(p["name"] for p in row[side + "_parts"]) != row[side].replace("||", "+"):
            sys.exit("%s parts named %r" % (side, row[side + "_parts"]))
    print("\t".join(str(row[k]) for k in ("rank", "upper", "lower", "parts", "upper_join", "lower_join")))
