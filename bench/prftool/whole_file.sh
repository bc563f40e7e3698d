#!/usr/bin/env bash
# prftool's whole-file views and salvage on a profile of 10,000 keys (100 applications of
# 100 keys, values of 0 to 60 bytes) that also holds a program list of 50 programs made by
# profgen: map (text and --json), programs --json, and repair of the sound file and of a
# copy with one key link cut in the middle (which makes repair search the unreached bytes
# for records by their layout). Each runs beside the anchor dump of the same file in the
# same run: dump reads and walks the whole file and prints every value, the least any of
# them must do. Order rotates from run to run. Prints every run, then the medians
# (target: each under 100 ms) and their ratios to dump's median.
#
#   bench/prftool/whole_file.sh BUILD_DIR [RUNS]     (RUNS defaults to 15; run.sh runs it)
set -euo pipefail
build=${1:?usage: whole_file.sh BUILD_DIR [RUNS]}
runs=${2:-15}
bin=$(cd "$build/bin" && pwd)
for tool in prftool profgen; do
  [ -x "$bin/$tool" ] || { echo "whole_file.sh: build $tool in $build first" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/prftool-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

awk 'BEGIN {
  print "STRINGTABLE"
  for (i = 0; i < 50; i++)
    printf "\"Work\", \"PROG_WINDOWABLEVIO,SHE_VISIBLE\", \"\", \"Program %02d\", \"\", \"C:\\\\BIN\\\\P%02d.EXE\", \"C:\\\\WORK\", \"\", \"P.ICO\", \"%d %d 400 300 XYF_NORMAL\"\n", i, i, i, i
  print "\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\""
}' >"$work/list.rc"
awk -v seed=13 'BEGIN {
  srand(seed)
  for (a = 0; a < 100; a++) for (k = 0; k < 100; k++) {
    n = int(rand() * 61); v = ""
    for (i = 0; i < n; i++) v = v sprintf("%c", 97 + int(rand() * 26))
    printf "set\tApp%03d\tKey%03d\t%s\n", a, k, v
  }
}' >"$work/p.ops"
ZEL_VERSION=20.10 "$bin/profgen" "$work/p.ini" "$work/list.rc" >/dev/null
"$bin/prftool" apply --atomic "$work/p.ini" "$work/p.ops"
file=$work/p.ini
# The damaged copy: the first key record of App050 gets a nextKey far past the end.
cut=$("$bin/prftool" map "$file" | awk '/ key: key "Key000" of "App050"$/ && !done { split($1, r, "."); print r[1]; done = 1 }')
cp "$file" "$work/d.ini"
printf '\377\377\377\000' | dd of="$work/d.ini" bs=1 seek="$cut" conv=notrunc status=none
echo "input: $(stat -c %s "$file") bytes, $("$bin/prftool" check "$file" | tail -n 1)"
echo "damaged copy: $("$bin/prftool" check "$work/d.ini" | grep -c '^offset') problem at $cut"

declare -A cmd=(
  [dump]="dump $file"
  [map]="map $file"
  [map_json]="map $file --json"
  [programs]="programs $file --json"
  [repair]="repair $file -o $work/out.ini"
  [repair_cut]="repair $work/d.ini -o $work/out.ini"
)
order=(dump map map_json programs repair repair_cut)
declare -A times
now() { date +%s%N; }
for ((i = 0; i < runs; i++)); do
  n=${#order[@]}
  line="run $((i + 1)):"
  for ((j = 0; j < n; j++)); do
    what=${order[$(((i + j) % n))]}
    rm -f "$work/out.ini"
    t0=$(now)
    # shellcheck disable=SC2086
    "$bin/prftool" ${cmd[$what]} >/dev/null || [ $? -eq 1 ]
    t1=$(now)
    us=$(((t1 - t0) / 1000))
    times[$what]+="$us "
    line+=" $what $us us"
  done
  echo "$line"
done
median() { printf '%s\n' $1 | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
mdump=$(median "${times[dump]}")
for what in "${order[@]}"; do
  m=$(median "${times[$what]}")
  awk -v w="$what" -v m="$m" -v d="$mdump" 'BEGIN {
    printf "median %-11s %7.1f ms  %5.2f x dump%s\n", w, m / 1000, m / d,
           (w == "dump" ? "" : (m < 100000 ? "  (target < 100 ms: met)" : "  (target < 100 ms: MISSED)")) }'
done
