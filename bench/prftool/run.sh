#!/usr/bin/env bash
# prftool's reads against their anchor, cat of the same file (to /dev/null, like the
# tool's output), paired in one run: `get` of the last key of the last application (the
# longest path), of the first key of the first application, and `dump`, on a profile of
# 150 applications of 100 keys (15,000 keys), made by prfdown from a generated input. Each
# run is timed from the program's start to its end by bench_run; the order rotates from run
# to run. Prints the medians and the ratios (targets: get <= 1.2 x cat, dump <= 3 x cat).
# With BEFORE set to another prftool binary, that one is timed in the same runs as well.
#
#   bench/prftool/run.sh BENCH_BUILD_DIR [RUNS]     (RUNS defaults to 31)
set -euo pipefail
build=${1:?usage: run.sh BENCH_BUILD_DIR [RUNS]}
runs=${2:-31}
bin=$(cd "$build/bin" && pwd)
for tool in prftool prfdown profgen prftool_bench_gen bench_run; do
  [ -x "$bin/$tool" ] || { echo "run.sh: build $tool in $build first" >&2; exit 1; }
done
before=${BEFORE:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/prftool-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bin/prftool_bench_gen" "$work/p.ini" 150 100
"$bin/prfdown" "$work/p.ini"
file=$work/p.ini
echo "input: $(stat -c %s "$file") bytes, $("$bin/prftool" check "$file" | tail -n 1)"

declare -A names=(
  [cat]="cat $file"
  [get_last]="$bin/prftool get $file App149 Key099"
  [get_first]="$bin/prftool get $file App000 Key000"
  [dump]="$bin/prftool dump $file"
)
order=(cat get_last get_first dump)
if [ -n "$before" ]; then
  names[old_get_last]="$before get $file App149 Key099"
  names[old_get_first]="$before get $file App000 Key000"
  names[old_dump]="$before dump $file"
  order+=(old_get_last old_get_first old_dump)
fi
declare -A times
cat "$file" >/dev/null
for ((i = 0; i < runs; i++)); do
  n=${#order[@]}
  for ((j = 0; j < n; j++)); do
    what=${order[$(((i + j) % n))]}
    # shellcheck disable=SC2086
    line=$("$bin/bench_run" ${names[$what]} 2>&1 >/dev/null | tail -n 1)
    times[$what]+="${line%% *} "
  done
done
median() { printf '%s\n' $1 | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
mcat=$(median "${times[cat]}")
for what in "${order[@]}"; do
  m=$(median "${times[$what]}")
  awk -v w="$what" -v m="$m" -v c="$mcat" 'BEGIN { printf "%-14s %7.2f ms  %.2f x cat\n", w, m / 1000, m / c }'
done
# diff and export of two 10,000-key profiles beside dump of the same file.
"$(dirname "$0")/diff_export.sh" "$build"
# map, programs and repair of a 10,000-key profile beside dump of the same file.
"$(dirname "$0")/whole_file.sh" "$build"
# dump against its C floor, get against cat and /bin/true, start-up against /bin/true.
"$(dirname "$0")/floor.sh" "$build"
