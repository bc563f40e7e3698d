#!/usr/bin/env bash
# Fleet benchmark: a tree of CLIENTS client directories (two newer-format copies of a few KB
# each), paired in one run with public tools doing the same work:
#   prftool convert -r TREE --jobs 8    vs  find TREE -type f -print0 | xargs -0 -P8 -n1 prfdown
#   prftool convert -r TREE --jobs 8    vs  cp -a of the tree (every byte read and written once)
#   prftool check -r TREE --jobs 8      vs  find TREE -type f -exec cat {} + >/dev/null
# Every timed step starts from a fresh copy of the tree in a warm cache, after a sync; the
# order within a pair alternates from run to run. Prints the medians (seconds) and ratios.
#
#   bench/fleet/run.sh BUILD_DIR [RUNS]      CLIENTS=10000 WORK=/path run.sh build-bench
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [RUNS]}
runs=${2:-5}
bin=$(cd "$build/bin" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
clients=${CLIENTS:-10000}
work=$(mktemp -d "${WORK:-${TMPDIR:-/tmp}}/fleet-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/make_tree.py" "$work/source" "$clients"

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
fresh() { rm -rf "$work/t" "$work/copy"; cp -a "$work/source" "$work/t"; sync; }
# timed NAME COMMAND...: appends the seconds the command took to the array NAME.
timed() {
  local -n into=$1
  shift
  local t0 t1
  t0=$(now)
  "$@" >/dev/null
  t1=$(now)
  into+=("$(awk -v d=$((t1 - t0)) 'BEGIN {printf "%.3f", d / 1e9}')")
}
convert=() xargs_down=() copy=() check=() cat_all=()
for ((i = 0; i < runs; i++)); do
  first=$((i % 2))
  for side in $first $((1 - first)); do
    fresh
    if [ "$side" = 0 ]; then
      timed convert "$bin/prftool" convert -r "$work/t" --jobs 8
      timed check "$bin/prftool" check -r "$work/t" --jobs 8
      sync
      timed cat_all find "$work/t" -type f -exec cat {} +
    else
      timed xargs_down sh -c "find '$work/t' -type f -print0 | xargs -0 -P8 -n1 '$bin/prfdown'"
      rm -rf "$work/t"
      cp -a "$work/source" "$work/t"
      sync
      timed copy cp -a "$work/t" "$work/copy"
    fi
  done
done
c=$(median "${convert[@]}") x=$(median "${xargs_down[@]}") p=$(median "${copy[@]}")
k=$(median "${check[@]}") r=$(median "${cat_all[@]}")
echo "$clients clients, $((clients * 2)) files, $runs runs (medians, seconds)"
awk -v c="$c" -v x="$x" -v p="$p" -v k="$k" -v r="$r" 'BEGIN {
  printf "convert -r --jobs 8   %7.3f   xargs -P8 prfdown %7.3f   ratio %.2f (target <= 1.0)\n", c, x, c / x
  printf "convert -r --jobs 8   %7.3f   cp -a             %7.3f   ratio %.2f (target <= 1.5)\n", c, p, c / p
  printf "check -r --jobs 8     %7.3f   find -exec cat    %7.3f   ratio %.2f (target <= 2.0)\n", k, r, k / r
}'
