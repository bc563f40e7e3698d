#!/usr/bin/env bash
# The engine's whole-program benchmarks, each a ratio against an anchor doing the same work,
# measured in one run with the two alternating, reported as medians:
#
#   1. prftool apply of 1,000 sets into a new file on the disk holding DISK_DIR (default: the
#      build directory; ext4 here): syncs per set (strace -c), and time against sqlite3
#      inserting the same 1,000 rows each in its own transaction; --atomic against sqlite3
#      inserting them in one transaction.
#   2. The cost of one more set at 10,000 keys against the cost at 100 keys (tmpfs): 200
#      sets, each its own unit, into a file of that size (a run of 201 less a run of 1).
#   3. profgen building a new profile from 1,500 key entries in 100 applications, and from
#      15,000, against `dconf compile` of the same keys (tmpfs).
#   4. System calls made by 10,000 queries on an open profile of 10,000 keys (strace).
# Anchors that are not installed (sqlite3, dconf, strace) are skipped with a note.
#
#   bench/engine/run.sh BENCH_BUILD_DIR [RUNS]     (RUNS defaults to 7)
set -euo pipefail
build=${1:?usage: run.sh BENCH_BUILD_DIR [RUNS]}
runs=${2:-7}
bin=$(cd "$build/bin" && pwd)
probe="$bin/engine_query_probe"
[ -x "$probe" ] || probe="$build/bench/engine/engine_query_probe"
for p in prftool profgen; do
  [ -x "$bin/$p" ] || { echo "run.sh: build $p in $build first" >&2; exit 1; }
done
disk=$(mktemp -d "${DISK_DIR:-$(cd "$build" && pwd)}/engine-bench-XXXXXX")
mem=$(mktemp -d "${MEM_DIR:-/dev/shm}/engine-bench-XXXXXX")
trap 'rm -rf "$disk" "$mem"' EXIT
have() { command -v "$1" >/dev/null 2>&1; }
now() { date +%s%N; }
# Median of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
# Microseconds one command takes.
timed() {
  local t0 t1
  t0=$(now)
  "$@" >/dev/null
  t1=$(now)
  echo $(((t1 - t0) / 1000))
}

# Inputs: N sets in A applications, as prftool ops, as SQL, as an RC script, as a keyfile.
make_inputs() {  # dir n apps
  python3 - "$@" <<'PY'
import sys
d, n, apps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rows = [("App%03d" % (i % apps), "key%05d" % i, "value number %d" % i) for i in range(n)]
with open(f"{d}/ops", "w") as f:
    for a, k, v in rows: f.write(f"set\t{a}\t{k}\t{v}\n")
with open(f"{d}/rows.sql", "w") as f:
    f.write("CREATE TABLE kv(app TEXT, key TEXT, value TEXT, PRIMARY KEY(app, key));\n")
    for a, k, v in rows: f.write(f"INSERT INTO kv VALUES('{a}','{k}','{v}');\n")
with open(f"{d}/rows-tx.sql", "w") as f:
    f.write("CREATE TABLE kv(app TEXT, key TEXT, value TEXT, PRIMARY KEY(app, key));\nBEGIN;\n")
    for a, k, v in rows: f.write(f"INSERT INTO kv VALUES('{a}','{k}','{v}');\n")
    f.write("COMMIT;\n")
with open(f"{d}/keys.rc", "w") as f:
    f.write("STRINGTABLE\n" + '"" ' * 10 + "\n")
    for a, k, v in rows: f.write(f'"{a}" "{k}" "{v}"\n')
import os
os.makedirs(f"{d}/keyfile.d", exist_ok=True)
with open(f"{d}/keyfile.d/keys", "w") as f:
    by = {}
    for a, k, v in rows: by.setdefault(a, []).append((k, v))
    for a, kv in by.items():
        f.write(f"[{a.lower()}]\n")
        for k, v in kv: f.write(f"{k}='{v}'\n")
PY
}

echo "== 1. 1,000 sets into a new file on $(df --output=fstype "$disk" | tail -1 | tr -d ' ') ($disk)"
mkdir -p "$disk/in"
make_inputs "$disk/in" 1000 10
if have strace; then
  rm -f "$disk/p.ini"
  strace -f -c -o "$disk/strace" "$bin/prftool" apply "$disk/p.ini" "$disk/in/ops" >/dev/null
  syncs=$(awk '$NF=="fdatasync"||$NF=="fsync"{s+=$4} END{print s+0}' "$disk/strace")
  echo "syncs: $syncs for 1000 sets ($(ratio "$syncs" 1000) per set)"
  rm -f "$disk/p.ini"
  strace -f -c -o "$disk/strace" "$bin/prftool" apply --atomic "$disk/p.ini" "$disk/in/ops" >/dev/null
  syncs=$(awk '$NF=="fdatasync"||$NF=="fsync"{s+=$4} END{print s+0}' "$disk/strace")
  echo "syncs with --atomic: $syncs for the batch"
else
  echo "(strace not installed: syncs not counted)"
fi
apply=(); atomic=(); sql=(); sqltx=()
for ((r = 0; r < runs; r++)); do
  rm -f "$disk"/p.ini* "$disk"/kv.db*; sync
  apply+=($(timed "$bin/prftool" apply "$disk/p.ini" "$disk/in/ops"))
  rm -f "$disk"/p.ini*; sync
  atomic+=($(timed "$bin/prftool" apply --atomic "$disk/p.ini" "$disk/in/ops"))
  if have sqlite3; then
    sync
    sql+=($(timed sqlite3 "$disk/kv.db" ".read $disk/in/rows.sql"))
    rm -f "$disk"/kv.db*; sync
    sqltx+=($(timed sqlite3 "$disk/kv.db" ".read $disk/in/rows-tx.sql"))
  fi
done
echo "prftool apply: median $(median "${apply[@]}") us; --atomic: median $(median "${atomic[@]}") us"
if have sqlite3; then
  echo "sqlite3, a transaction per row: median $(median "${sql[@]}") us; ratio apply/sqlite3" \
    "$(ratio "$(median "${apply[@]}")" "$(median "${sql[@]}")")"
  echo "sqlite3, one transaction: median $(median "${sqltx[@]}") us; ratio --atomic/sqlite3" \
    "$(ratio "$(median "${atomic[@]}")" "$(median "${sqltx[@]}")") (target <= 1.0)"
else
  echo "(sqlite3 not installed: no anchor)"
fi

echo "== 2. cost of a set at 10,000 keys against 100 keys (tmpfs)"
for n in 100 10000; do
  mkdir -p "$mem/n$n"
  make_inputs "$mem/n$n" "$n" 100
  "$bin/prftool" apply --atomic "$mem/n$n/base.ini" "$mem/n$n/ops" >/dev/null
done
python3 -c "
for i in range(201): print('set\tMore\tk%03d\tanother value %d' % (i, i))" >"$mem/more"
head -1 "$mem/more" >"$mem/more1"
# The cost of 200 more sets: a run of 201 less a run of 1 (start-up, loading and checking
# the file are in both).
small=(); large=()
for ((r = 0; r < runs; r++)); do
  cp "$mem/n100/base.ini" "$mem/s.ini"
  a=$(timed "$bin/prftool" apply "$mem/s.ini" "$mem/more")
  cp "$mem/n100/base.ini" "$mem/s.ini"
  b=$(timed "$bin/prftool" apply "$mem/s.ini" "$mem/more1")
  small+=($((a - b)))
  cp "$mem/n10000/base.ini" "$mem/l.ini"
  a=$(timed "$bin/prftool" apply "$mem/l.ini" "$mem/more")
  cp "$mem/n10000/base.ini" "$mem/l.ini"
  b=$(timed "$bin/prftool" apply "$mem/l.ini" "$mem/more1")
  large+=($((a - b)))
done
echo "200 more sets at 100 keys: median $(median "${small[@]}") us; at 10,000 keys:" \
  "$(median "${large[@]}") us; ratio $(ratio "$(median "${large[@]}")" "$(median "${small[@]}")")" \
  "(target <= 1.5)"

echo "== 3. profgen building a new profile against dconf compile (tmpfs)"
for n in 1500 15000; do
  mkdir -p "$mem/p$n"
  make_inputs "$mem/p$n" "$n" 100
  pg=(); dc=()
  for ((r = 0; r < runs; r++)); do
    rm -f "$mem/p$n/new.ini"
    pg+=($(ZEL_VERSION=20.10 timed "$bin/profgen" "$mem/p$n/new.ini" "$mem/p$n/keys.rc"))
    if have dconf; then
      rm -f "$mem/p$n/db"
      dc+=($(timed dconf compile "$mem/p$n/db" "$mem/p$n/keyfile.d"))
    fi
  done
  if have dconf; then
    echo "$n keys: profgen median $(median "${pg[@]}") us; dconf compile median" \
      "$(median "${dc[@]}") us; ratio $(ratio "$(median "${pg[@]}")" "$(median "${dc[@]}")")"
  else
    echo "$n keys: profgen median $(median "${pg[@]}") us (dconf not installed: no anchor)"
  fi
done

echo "== 4. system calls of 10,000 queries on an open profile of 10,000 keys"
if have strace && [ -x "$probe" ]; then
  strace -o "$mem/probe.trace" "$probe" "$mem/n10000/base.ini" App042 key09942 10000 >/dev/null
  calls=$(awk '/^getppid/{m++; next} m==1{c++} END{print c+0}' "$mem/probe.trace")
  echo "system calls between the markers: $calls"
else
  echo "(strace or engine_query_probe missing: not counted)"
fi
