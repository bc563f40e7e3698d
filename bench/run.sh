#!/usr/bin/env bash
# Runs every benchmark area's run.sh with the benchmark build directory.
set -euo pipefail
build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
found=0
for script in "$here"/*/run.sh; do
  [ -x "$script" ] || continue
  found=1
  echo "== $(basename "$(dirname "$script")")"
  "$script" "$build"
done
[ "$found" = 1 ] || echo "no benchmarks yet"
