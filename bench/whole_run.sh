#!/usr/bin/env bash
# Whole runs side by side: the tool, the reference search and the minimal
# writer of the same bytes, alternating, REPS times each; prints median wall
# times, their ratios and the peak resident memory.  Every run is pinned to
# two cores (BENCH_CPUS, default the first two this shell may use), the size
# the targets are set for.
#   bench/whole_run.sh BUILD_DIR [REPS]
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
reps=${2:-5}
tool=$build/resdiv
reference=$build/resdiv-reference
writer=$build/minimal_writer
cpus=${BENCH_CPUS:-$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' | sed 's/-.*//' | head -1)}
if [[ -z ${BENCH_CPUS:-} ]]; then
  first=$cpus
  cpus=$(seq "$first" "$((first + 1))" | paste -sd, -)
  [[ $(nproc) -ge 2 ]] || cpus=$first
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scenarios=(
  "typical|10 5 0.02 35 0.125 1000 100"
  "no results|24 5 0.001 10 0.5 2000 1"
  "no load (1e5120 kOhm)|10 5 0.02 1e5120 0.125 1000 100"
  "outside the pruned domain (Vin 1e20)|1e20 5e19 0.02 35 1e30 1e30 0"
  "every pair passes test A (Vin 0)|0 5 0.02 35 0.125 1000 100"
)

# run NAME PROGRAM [ARGS...]: one run in its own directory, stdout to a file;
# prints "seconds peak_kb".
run() {
  local dir=$work/$1; shift
  rm -rf "$dir"; mkdir -p "$dir"
  local start end
  start=$(date +%s%N)
  (cd "$dir" && taskset -c "$cpus" /usr/bin/time -f %M -o time.txt "$@" < "$work/answers" > console.txt) || true
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))" "$(cat "$dir/time.txt" | tail -1)"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-44s %10s %10s %10s %9s %9s %8s\n' scenario tool_ms ref_ms writer_ms ref/tool tool/wr tool_MB
for entry in "${scenarios[@]}"; do
  name=${entry%%|*}
  printf '%s\n' ${entry#*|} > "$work/answers"
  run expected "$reference" > /dev/null
  cmp -s "$work/expected/rcon.txt" <(cd "$work" && mkdir -p check && cd check && "$tool" < ../answers > console.txt; cat rcon.txt) \
    || { echo "$name: the tool's report differs from the reference's" >&2; exit 1; }
  : > "$work/tool.t"; : > "$work/ref.t"; : > "$work/wr.t"; : > "$work/mem.t"
  for ((i = 0; i < reps; i++)); do
    read -r t m < <(run tool "$tool"); echo "$t" >> "$work/tool.t"; echo "$m" >> "$work/mem.t"
    read -r t _ < <(run ref "$reference"); echo "$t" >> "$work/ref.t"
    read -r t _ < <(run wr "$writer" "$work/expected/console.txt" "$work/expected/rcon.txt"); echo "$t" >> "$work/wr.t"
  done
  tool_us=$(median < "$work/tool.t"); ref_us=$(median < "$work/ref.t"); wr_us=$(median < "$work/wr.t")
  mem_kb=$(median < "$work/mem.t")
  awk -v n="$name" -v t="$tool_us" -v r="$ref_us" -v w="$wr_us" -v m="$mem_kb" 'BEGIN {
    printf "%-44s %10.1f %10.1f %10.1f %8.1fx %8.2fx %8.1f\n", n, t/1000, r/1000, w/1000, r/t, t/w, m/1024 }'
done
echo "cpus: $cpus (of $(nproc)); medians of $reps runs each, alternating"
