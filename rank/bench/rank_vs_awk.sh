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
# Every row (--top 0) beside one pass that only parses: --top 1 --by worst
# parses every line into all its figures and keys (no bound can reject a row
# by the worst case before its figures), and keeps one.  --top 20 is shown
# too: its bound rejects most rows on their error alone.  Alternating runs on
# two cores (RANK_BENCH_CPUS), wall time and peak RSS of each, and the ratio
# of --top 0 to the parsing pass of the same round.
cpus=${RANK_BENCH_CPUS:-0,1}
pin=""
if command -v taskset >/dev/null 2>&1; then pin="taskset -c $cpus"; fi
if [ -x /usr/bin/time ]; then
  measure() {
    /usr/bin/time -f "%e %M" -o "$dir/time" $pin "$rank" "$@" "$report" >/dev/null 2>/dev/null
    cat "$dir/time"
  }
  echo "resdiv-rank --load 35k: --top 0 beside the parsing pass --top 1 --by worst (on cpus $cpus)"
  for format in csv table json; do
    ratios=""
    for i in 1 2 3; do
      set -- $(measure --load 35k --top 20)
      top_s=$1
      set -- $(measure --load 35k --top 1 --by worst)
      parse_s=$1 parse_kb=$2
      set -- $(measure --load 35k --top 0 --format "$format")
      all_s=$1 all_kb=$2
      ratio=$(awk -v a="$all_s" -v t="$parse_s" 'BEGIN { if (t > 0) printf "%.1f", a / t; else printf "-" }')
      ratios="$ratios $ratio"
      printf '  round %d: --top 20 %5.2f s   --top 1 --by worst %5.2f s %6d kB   --top 0 --format %-5s %5.2f s %6d kB   ratio %s\n' \
        "$i" "$top_s" "$parse_s" "$parse_kb" "$format" "$all_s" "$all_kb" "$ratio"
    done
    echo "  --format $format: median ratio to the parsing pass $(echo $ratios | tr ' ' '\n' | sort -n | sed -n 2p)"
  done
else
  timed "resdiv-rank --load 35k --top 1 --by worst" $pin "$rank" --load 35k --top 1 --by worst "$report"
  timed "resdiv-rank --load 35k --top 0 --format csv" $pin "$rank" --load 35k --top 0 --format csv "$report"
fi
