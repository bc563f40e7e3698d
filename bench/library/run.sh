#!/usr/bin/env bash
# The engine against an anchor build (main's, built Release) and libprofkit in threads:
#
#   1. paired with the anchor's programs, alternating run by run, medians (tmpfs):
#      prftool get and dump of a 10,000-key profile (100 applications of 100 keys),
#      prftool apply of 1,000 sets into a new file, profgen building a new profile from
#      15,000 key entries; each printed as a ratio to the anchor (target: <= 1.05);
#   2. library_threads_bench: 8 Profiles of their own, 2,000 sets and deletes each, in one
#      thread and in 8 threads, on tmpfs and on the disk holding DISK_DIR (default: the
#      build directory) (target: >= 5 x the throughput).
# Without ANCHOR (a build directory with bin/prftool and bin/profgen) part 1 is skipped.
#
#   ANCHOR=/path/to/anchor/build bench/library/run.sh BENCH_BUILD_DIR [RUNS]   (RUNS: 21)
set -euo pipefail
build=${1:?usage: run.sh BENCH_BUILD_DIR [RUNS]}
runs=${2:-21}
bin=$(cd "$build/bin" && pwd)
threads_bench="$bin/library_threads_bench"
[ -x "$threads_bench" ] || threads_bench="$build/bench/library/library_threads_bench"
mem=$(mktemp -d "${MEM_DIR:-/dev/shm}/library-bench-XXXXXX")
disk=$(mktemp -d "${DISK_DIR:-$(cd "$build" && pwd)}/library-bench-XXXXXX")
trap 'rm -rf "$mem" "$disk"' EXIT
now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
# Microseconds one command takes, its output dropped.
timed() {
  local t0 t1
  t0=$(now)
  "$@" >/dev/null
  t1=$(now)
  echo $(((t1 - t0) / 1000))
}

if [ -n "${ANCHOR:-}" ]; then
  anchor=$(cd "$ANCHOR/bin" && pwd)
  echo "== 1. against the anchor $anchor (tmpfs, $runs runs each, alternating)"
  python3 - "$mem" <<'PY'
import sys
d = sys.argv[1]
with open(f"{d}/ops10k", "w") as f:
    for i in range(10000): f.write("set\tApp%03d\tkey%05d\tvalue number %d\n" % (i % 100, i, i))
with open(f"{d}/ops1k", "w") as f:
    for i in range(1000): f.write("set\tApp%03d\tkey%05d\tvalue number %d\n" % (i % 10, i, i))
with open(f"{d}/keys.rc", "w") as f:
    f.write("STRINGTABLE\n" + '"" ' * 10 + "\n")
    for i in range(15000): f.write('"App%03d" "key%05d" "value number %d"\n' % (i % 100, i, i))
PY
  "$bin/prftool" apply --atomic "$mem/p10k.ini" "$mem/ops10k" >/dev/null
  # One step of the pair: the two programs' runs of one case.
  declare -A new old
  step() {  # name, then the command with PRFTOOL/PROFGEN standing for the program
    local name=$1
    shift
    local which t args
    for which in new old; do
      local dir=$bin
      [ "$which" = old ] && dir=$anchor
      args=("${@//@BIN@/$dir}")
      [ -n "${SETUP:-}" ] && eval "$SETUP"
      t=$(ZEL_VERSION=20.10 timed "${args[@]}")
      if [ "$which" = new ]; then new[$name]+="$t "; else old[$name]+="$t "; fi
    done
  }
  for ((r = 0; r < runs; r++)); do
    step get @BIN@/prftool get "$mem/p10k.ini" App042 key09942
    step dump @BIN@/prftool dump "$mem/p10k.ini"
    SETUP='rm -f "$mem/a.ini"' step apply @BIN@/prftool apply "$mem/a.ini" "$mem/ops1k"
    SETUP='rm -f "$mem/g.ini"' step profgen @BIN@/profgen "$mem/g.ini" "$mem/keys.rc"
  done
  for name in get dump apply profgen; do
    # shellcheck disable=SC2086
    a=$(median ${new[$name]})
    # shellcheck disable=SC2086
    b=$(median ${old[$name]})
    awk -v n="$name" -v a="$a" -v b="$b" \
      'BEGIN{printf "%-8s this %8d us, anchor %8d us: %.3f x the anchor\n", n, a, b, a / b}'
  done
else
  echo "== 1. skipped: set ANCHOR to an anchor build directory"
fi

echo "== 2. 8 Profiles in one thread and in 8 threads"
if [ -x "$threads_bench" ]; then
  echo -n "tmpfs: "
  "$threads_bench" "$mem" 8 2000 5
  echo -n "$(df --output=fstype "$disk" | tail -1 | tr -d ' ') ($disk): "
  "$threads_bench" "$disk" 8 2000 3
else
  echo "(library_threads_bench not built)"
fi
