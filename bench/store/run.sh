#!/usr/bin/env bash
# Store benchmarks: writing keys into a new profile inside and past the 64 KB file image,
# and a full walk of all lists. Prints time, file reads, writes and flushes per operation.
#
#   bench/store/run.sh BENCH_BUILD_DIR [extra Google Benchmark flags]
set -euo pipefail
build=${1:?usage: run.sh BENCH_BUILD_DIR [benchmark flags]}
shift
bin="$build/bin/store_bench"
[ -x "$bin" ] || bin="$build/bench/store/store_bench"
[ -x "$bin" ] || { echo "run.sh: build store_bench in $build first" >&2; exit 1; }
"$bin" --benchmark_counters_tabular=true "$@"
