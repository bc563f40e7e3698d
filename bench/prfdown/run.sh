#!/usr/bin/env bash
# Converter benchmark: converting a newer-format profile in place, paired in one run with its
# anchor doing the same work: copying a file of the same size and syncing the copy
# (dd bs=1M conv=fsync) plus deleting a file of that size (rm; the converter deletes its
# backup). Both start from identical, freshly written and synced files in a warm cache; the
# order alternates from run to run, and every timed step begins after a sync, so neither
# pays for the other's write-back. Each program is timed from its start to its end by
# bench_run, which also reports its peak resident memory.
#
# For each file system (DIRS) and size (SIZES, MB) it prints the medians and the ratio
# converter / anchor, and the converter's peak memory (targets: ratio <= 1.10 on a disk,
# <= 1.3 on tmpfs; peak memory <= 16 MiB). With BEFORE set to another prfdown binary, that
# one is timed in the same runs as well.
#
#   bench/prfdown/run.sh BENCH_BUILD_DIR [RUNS]     (RUNS defaults to 11)
#   DIRS="/work/tmp /dev/shm" SIZES="1 32 256" BEFORE=/path/to/old/prfdown run.sh build-bench
set -euo pipefail
build=${1:?usage: run.sh BENCH_BUILD_DIR [RUNS]}
runs=${2:-11}
bin=$(cd "$build/bin" && pwd)
for tool in prfdown prfdown_bench_gen bench_run; do
  [ -x "$bin/$tool" ] || { echo "run.sh: build $tool in $build first" >&2; exit 1; }
done
dirs=${DIRS:-${TMPDIR:-/tmp} /dev/shm}
sizes=${SIZES:-1 32 256}
before=${BEFORE:-}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# Runs a program under bench_run; appends its microseconds to the named array, and its peak
# memory (KiB) to the array named by $2 when given.
timed() {
  local -n _times=$1
  local _memory_name=$2
  shift 2
  sync
  local line
  line=$("$bin/bench_run" "$@" 2>&1 >/dev/null | tail -n 1)
  _times+=("${line%% *}")
  if [ -n "$_memory_name" ]; then
    local -n _memory=$_memory_name
    _memory+=("${line##* }")
  fi
}

for dir in $dirs; do
  fs=$(stat -f -c %T "$dir")
  work=$(mktemp -d "$dir/prfdown-bench-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  for mb in $sizes; do
    "$bin/prfdown_bench_gen" "$work/master" "$mb"
    convert=() anchor=() old=() rss=() dd=() rm=()
    for ((i = 1; i <= runs; i++)); do
      rm -f "$work"/profile* "$work"/copy "$work"/victim "$work"/old*
      cp "$work/master" "$work/profile.ini"
      cp "$work/master" "$work/source"
      cp "$work/master" "$work/victim"
      [ -z "$before" ] || cp "$work/master" "$work/old.ini"
      sync
      cat "$work/profile.ini" "$work/source" >/dev/null
      step_convert() { timed convert rss "$bin/prfdown" "$work/profile.ini"; }
      step_anchor() {
        timed dd "" dd if="$work/source" of="$work/copy" bs=1M conv=fsync status=none
        timed rm "" rm "$work/victim"
        anchor+=($((dd[-1] + rm[-1])))
      }
      step_old() { [ -z "$before" ] || timed old "" "$before" "$work/old.ini"; }
      if ((i % 2)); then
        step_convert; step_anchor; step_old
      else
        step_old; step_anchor; step_convert
      fi
    done
    [ "$(stat -c %s "$work/profile.ini")" -gt 20 ] || { echo "run.sh: no conversion" >&2; exit 1; }
    mc=$(median "${convert[@]}") ma=$(median "${anchor[@]}") mr=$(median "${rss[@]}")
    line=$(awk -v c="$mc" -v a="$ma" -v r="$mr" -v d="$(median "${dd[@]}")" \
      -v m="$(median "${rm[@]}")" -v mb="$mb" -v fs="$fs" 'BEGIN {
      printf "%-10s %4d MB: prfdown %8.1f ms, anchor %8.1f ms (dd %.1f + rm %.1f), ratio %.2f, peak %.1f MiB",
             fs, mb, c / 1000, a / 1000, d / 1000, m / 1000, c / a, r / 1024 }')
    if [ -n "$before" ]; then
      line+=$(awk -v o="$(median "${old[@]}")" -v a="$ma" \
        'BEGIN { printf "; before: %.1f ms, ratio %.2f", o / 1000, o / a }')
    fi
    echo "$line"
  done
  rm -rf "$work"
  trap - EXIT
done
