#!/bin/sh
# Reading a large report: resdiv-rank beside awk 'END {print NR}', side by side.
# Usage: rank_vs_awk.sh RESDIV RESDIV_RANK [REPORT]
# Without REPORT, resdiv writes the big one (answers 5 5 0.02 35 0.125 1000
# 100: about 11 million lines, 1 GB) into a temporary directory first.
# Each program reads the file once to warm the cache, then three timed runs.
set -eu
resdiv=$1
rank=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if [ $# -ge 3 ]; then
  report=$3
else
  report=$dir/rcon.txt
  (cd "$dir" && printf '5\n5\n0.02\n35\n0.125\n1000\n100\n' | "$resdiv" >/dev/null)
fi
echo "report: $report, $(wc -c <"$report") bytes"
cat "$report" >/dev/null
timed() {
  label=$1
  shift
  for i in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1  # the notes beside the list are not timed output
    end=$(date +%s.%N)
    awk -v l="$label" -v i="$i" -v s="$start" -v e="$end" 'BEGIN { printf "%-34s run %d: %.2f s\n", l, i, e - s }'
  done
}
timed "awk 'END {print NR}'" awk 'END {print NR}' "$report"
timed "resdiv-rank --load 35k" "$rank" --load 35k "$report"
timed "resdiv-rank --load 35k --plot" "$rank" --load 35k --plot "$dir/plot.svg" "$report"
# Every row, as CSV: beside the bounded list above, which parses every line too.
timed "resdiv-rank --load 35k --top 0 --format csv" "$rank" --load 35k --top 0 --format csv "$report"
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "resdiv-rank --load 35k --top 0 --format csv: peak RSS %M kB" \
    "$rank" --load 35k --top 0 --format csv "$report" 2>&1 >/dev/null | tail -n 1
fi
