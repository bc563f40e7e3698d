#!/usr/bin/env bash
# Host file calls in a tight loop (host_bench): positioned reads and writes, seek and read,
# seek and write, of 64 bytes on open handles, by one thread and by eight at once. Prints
# the median real time per call over ROUNDS runs.
#
# With ANCHOR set to another source tree built in $ANCHOR/build (its host/libhost.a and
# format/libformat.a, a Release build), the same bench source is also built against that
# host in a temporary folder, and the two run in the same rounds, the order alternating
# from round to round; the ratio is this host's time over the anchor's.
#
#   bench/host/run.sh BENCH_BUILD_DIR [ROUNDS]     (ROUNDS defaults to 9)
set -euo pipefail
build=${1:?usage: run.sh BENCH_BUILD_DIR [ROUNDS]}
rounds=${2:-9}
here=$(cd "$(dirname "$0")" && pwd)
bin="$build/bin/host_bench"
[ -x "$bin" ] || bin="$build/bench/host/host_bench"
[ -x "$bin" ] || { echo "run.sh: build host_bench in $build first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/host-bench-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
kinds=(new)
if [ -n "${ANCHOR:-}" ]; then
  ${CXX:-c++} -std=c++20 -O3 -DNDEBUG -I"$ANCHOR" "$here/host_bench.cpp" \
    "$ANCHOR/build/host/libhost.a" "$ANCHOR/build/format/libformat.a" -lbenchmark -pthread \
    -o "$work/anchor_bench"
  kinds+=(anchor)
fi
declare -A binary=([new]="$bin" [anchor]="$work/anchor_bench")
for ((i = 0; i < rounds; i++)); do
  n=${#kinds[@]}
  for ((j = 0; j < n; j++)); do
    kind=${kinds[$(((i + j) % n))]}
    # name,iterations,real_time,cpu_time,time_unit,...: one line per benchmark
    "${binary[$kind]}" --benchmark_format=csv --benchmark_min_time=0.2 2>/dev/null |
      awk -F, -v k="$kind" 'NR > 1 && $1 ~ /^"BM_/ { gsub(/"/, "", $1); print k, $1, $3 }' \
        >>"$work/times"
  done
done
awk -v anchored="${ANCHOR:+1}" '
  { t[$1 " " $2] = t[$1 " " $2] " " $3; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
  function median(list,   a, m, i, j, x) {
    m = split(list, a, " ")
    for (i = 2; i <= m; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    return a[int((m + 1) / 2)]
  }
  END {
    for (i = 1; i <= n; i++) {
      b = order[i]; new = median(t["new " b])
      if (anchored) {
        old = median(t["anchor " b])
        printf "%-34s %8.1f ns  anchor %8.1f ns  %.3f x\n", b, new, old, new / old
      } else {
        printf "%-34s %8.1f ns\n", b, new
      }
    }
  }' "$work/times"
