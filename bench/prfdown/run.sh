#!/usr/bin/env bash
# Converter benchmark: converting a 32 MB newer-format profile in place, beside copying the
# same file and syncing the copy (dd bs=1M conv=fsync), in one run. Both read identical,
# freshly written and synced files from a warm cache; the order alternates from run to run.
# Prints every run, the medians and the ratio of the medians convert/copy (target: at most
# 1.5). The converter's time includes deleting its 32 MB backup, which dd does not pay.
#
#   bench/prfdown/run.sh BENCH_BUILD_DIR [RUNS]     (RUNS defaults to 15)
set -euo pipefail
build=${1:?usage: run.sh BENCH_BUILD_DIR [RUNS]}
runs=${2:-15}
bin=$(cd "$build/bin" && pwd)
[ -x "$bin/prfdown" ] && [ -x "$bin/prfdown_bench_gen" ] || {
  echo "run.sh: build prfdown and prfdown_bench_gen in $build first" >&2
  exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/prfdown-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$bin/prfdown_bench_gen" "$work/master" 32
size=$(stat -c %s "$work/master")
echo "input: $size bytes"

now() { date +%s%N; }
convert=()
copy=()
# Each run starts from two fresh copies of the same input, written and synced the same way,
# so that the converter and dd read identical files from a warm cache. Every timed step
# begins after a sync, so neither pays for the other's write-back.
time_convert() {
  sync
  local t0 t1
  t0=$(now)
  "$bin/prfdown" "$work/profile"
  t1=$(now)
  convert+=($(((t1 - t0) / 1000)))
}
time_copy() {
  sync
  local t0 t1
  t0=$(now)
  dd if="$work/source" of="$work/copy" bs=1M conv=fsync status=none
  t1=$(now)
  copy+=($(((t1 - t0) / 1000)))
}
# Alternate which goes first, so that neither always runs right after the other.
for ((i = 1; i <= runs; i++)); do
  rm -f "$work/copy" "$work/profile"
  cp "$work/master" "$work/profile"
  cp "$work/master" "$work/source"
  sync
  cat "$work/profile" "$work/source" >/dev/null
  if ((i % 2)); then
    time_convert
    time_copy
  else
    time_copy
    time_convert
  fi
  echo "run $i: convert ${convert[-1]} us, copy ${copy[-1]} us"
done
[ "$(stat -c %s "$work/profile")" -gt 20 ] || { echo "run.sh: conversion produced no profile" >&2; exit 1; }

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
mc=$(median "${convert[@]}")
md=$(median "${copy[@]}")
awk -v c="$mc" -v d="$md" 'BEGIN {
  printf "median convert %.1f ms, median copy+fsync %.1f ms, ratio %.2f (target <= 1.5)\n",
         c / 1000, d / 1000, c / d }'
