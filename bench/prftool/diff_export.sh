#!/usr/bin/env bash
# prftool's whole-profile commands on two profiles of 10,000 keys each (100 applications
# of 100 keys, values of 0 to 60 bytes; B differs from A in about one key in ten): diff A B
# and export A --ops, each beside dump A in the same run. dump reads and walks the same
# file and prints every value, so the ratios say what comparing and writing a batch add
# to reading. Prints every run, the medians (target: diff and export under 50 ms each) and
# the ratios of the medians to dump's.
#
#   bench/prftool/diff_export.sh BUILD_DIR [RUNS]     (RUNS defaults to 15; run.sh runs it)
set -euo pipefail
build=${1:?usage: diff_export.sh BUILD_DIR [RUNS]}
runs=${2:-15}
bin=$(cd "$build/bin" && pwd)
[ -x "$bin/prftool" ] || { echo "diff_export.sh: build prftool in $build first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/prftool-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The batches: the same random stream for A and B, B taking another value for every
# key whose draw says so.
awk -v seed=13 'BEGIN {
  srand(seed)
  for (a = 0; a < 100; a++) for (k = 0; k < 100; k++) {
    n = int(rand() * 61); v = ""
    for (i = 0; i < n; i++) v = v sprintf("%c", 97 + int(rand() * 26))
    printf "set\tApp%03d\tKey%03d\t%s\n", a, k, v > "'"$work/a.ops"'"
    if (rand() < 0.1) v = v "x"
    printf "set\tApp%03d\tKey%03d\t%s\n", a, k, v > "'"$work/b.ops"'"
  }
}'
"$bin/prftool" apply --atomic "$work/a.ini" "$work/a.ops"
"$bin/prftool" apply --atomic "$work/b.ini" "$work/b.ops"
keys=$("$bin/prftool" export "$work/a.ini" --ops | wc -l)
changes=$("$bin/prftool" diff "$work/a.ini" "$work/b.ini" | wc -l) || true
echo "input: $keys keys in A, $changes changed in B, $(stat -c %s "$work/a.ini") bytes"

now() { date +%s%N; }
diff_us=()
export_us=()
dump_us=()
timed() {
  local t0 t1
  t0=$(now)
  "$@" >/dev/null || [ $? -eq 1 ]
  t1=$(now)
  echo $(((t1 - t0) / 1000))
}
for ((i = 1; i <= runs; i++)); do
  # Rotate the order so that none always runs first.
  case $((i % 3)) in
    0) d=$(timed "$bin/prftool" diff "$work/a.ini" "$work/b.ini")
       e=$(timed "$bin/prftool" export "$work/a.ini" --ops)
       r=$(timed "$bin/prftool" dump "$work/a.ini") ;;
    1) e=$(timed "$bin/prftool" export "$work/a.ini" --ops)
       r=$(timed "$bin/prftool" dump "$work/a.ini")
       d=$(timed "$bin/prftool" diff "$work/a.ini" "$work/b.ini") ;;
    2) r=$(timed "$bin/prftool" dump "$work/a.ini")
       d=$(timed "$bin/prftool" diff "$work/a.ini" "$work/b.ini")
       e=$(timed "$bin/prftool" export "$work/a.ini" --ops) ;;
  esac
  diff_us+=("$d")
  export_us+=("$e")
  dump_us+=("$r")
  echo "run $i: diff $d us, export $e us, dump $r us"
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
md=$(median "${diff_us[@]}")
me=$(median "${export_us[@]}")
mr=$(median "${dump_us[@]}")
awk -v d="$md" -v e="$me" -v r="$mr" 'BEGIN {
  printf "median diff %.1f ms, export %.1f ms (target < 50 ms each), dump %.1f ms; diff/dump %.2f, export/dump %.2f\n",
         d / 1000, e / 1000, r / 1000, d / r, e / r }'
