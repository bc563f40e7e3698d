#!/usr/bin/env bash
# The Python package against sqlite3 and dbm.gnu (mapping_bench.py); needs the package
# built in BENCH_BUILD_DIR/python and python3-gdbm. Skipped with a note when either is
# missing.
#
#   bench/python/run.sh BENCH_BUILD_DIR [ROUNDS]
set -euo pipefail
build=${1:?usage: run.sh BENCH_BUILD_DIR [ROUNDS]}
here=$(cd "$(dirname "$0")" && pwd)
python=${PYTHON:-/usr/bin/python3}
if [ ! -d "$build/python/profkit" ]; then
  echo "python: the package is not built in $build/python: skipped"
  exit 0
fi
if ! "$python" -c 'import dbm.gnu' 2>/dev/null; then
  echo "python: dbm.gnu is missing (python3-gdbm): skipped"
  exit 0
fi
PYTHONPATH="$(cd "$build/python" && pwd)" "$python" "$here/mapping_bench.py" "${2:-9}"
