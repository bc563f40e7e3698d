#!/usr/bin/env bash
# How profgen and prftool apply scale with the number of keys, against public tools doing
# the same amount of work, paired in one run with an anchor build (BEFORE_BIN, a bin folder
# holding profgen and prftool; unset: only the build under test is timed).
#
#   profgen NEW RC of N key entries (A applications of 100 keys, into a new profile) beside
#     `dconf compile` of the same keys as keyfiles, at 15,000 and 150,000 entries;
#   prftool apply --atomic of N sets into a new file beside sqlite3 inserting the same rows
#     in one transaction (one table, primary key (app, key)), at 10,000 and 100,000 sets,
#     and one application of 100,000 keys;
#   the cost of one set in an application that already holds K keys: apply --atomic of
#     1,000 new keys of that application into a copy of a file of K keys, less apply of the
#     first of them alone into the same copy, over 999, at K = 100 and K = 10,000 (start-up,
#     open and check cancel out; what is left is the finding and writing).
# The order of the commands rotates from round to round; each figure is the median of the
# rounds (ROUNDS, default 11). A command slower than CAP times its public anchor's median is
# stopped after one round and shown as "> cap". Prints the medians, the ratios and the
# scaling t(10 N) / (10 t(N)).
#
#   bench/scale/run.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [ROUNDS]}
rounds=${2:-11}
cap=${CAP:-20}
bin=$(cd "$build/bin" && pwd)
before=${BEFORE_BIN:-}
for tool in dconf sqlite3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/scale-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Inputs: key entries of A applications of K keys, values of 8 to 40 letters.
gen() {  # gen APPS KEYS STEM
  awk -v apps="$1" -v keys="$2" -v rc="$work/$3.rc" -v ops="$work/$3.ops" \
      -v kf="$work/$3.d/keys" -v sql="$work/$3.sql" 'BEGIN {
    srand(7)
    print "STRINGTABLE" > rc
    print "  \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"" > rc
    print "BEGIN;\nCREATE TABLE kv(app TEXT, key TEXT, value TEXT, PRIMARY KEY(app, key));" > sql
    for (a = 0; a < apps; a++) {
      printf "[app%05d]\n", a > kf
      for (k = 0; k < keys; k++) {
        n = 8 + int(rand() * 33); v = ""
        for (i = 0; i < n; i++) v = v sprintf("%c", 97 + int(rand() * 26))
        printf "  \"App%05d\", \"Key%06d\", \"%s\"\n", a, k, v > rc
        printf "set\tApp%05d\tKey%06d\t%s\n", a, k, v > ops
        printf "Key%06d=\x27%s\x27\n", k, v > kf
        printf "INSERT INTO kv VALUES(\x27App%05d\x27,\x27Key%06d\x27,\x27%s\x27);\n", a, k, v > sql
      }
    }
    print "  \"\", \"\", \"\"" > rc
    print "COMMIT;" > sql
  }'
}
for s in "150 100 e15k" "1500 100 e150k" "100 100 s10k" "1000 100 s100k" "1 100000 one100k"; do
  set -- $s
  mkdir -p "$work/$3.d"
  gen "$1" "$2" "$3"
done
# Files of K keys for the per-set cost, and the sets applied to them.
mkdir -p "$work/k100.d" "$work/k10k.d"
gen 1 100 k100
gen 1 10000 k10k
"$bin/prftool" apply --atomic "$work/k100.ini" "$work/k100.ops"
"$bin/prftool" apply --atomic "$work/k10k.ini" "$work/k10k.ops"
awk 'BEGIN { for (k = 0; k < 1000; k++) printf "set\tApp00000\tNew%04d\tvalue of new key %d\n", k, k }' >"$work/add1000.ops"
head -n 1 "$work/add1000.ops" >"$work/add1.ops"

# name -> command; every command runs in $work on fresh output files.
declare -A cmd
add() { cmd[$1]=$2; }
for size in e15k e150k; do
  add "dconf_$size" "rm -f out.db && dconf compile out.db $size.d"
  add "profgen_$size" "rm -f out.ini && $bin/profgen out.ini $size.rc"
  [ -n "$before" ] && add "old_profgen_$size" "rm -f out.ini && $before/profgen out.ini $size.rc"
done
for size in s10k s100k one100k; do
  add "sqlite_$size" "rm -f out.db && sqlite3 out.db < $size.sql"
  add "apply_$size" "rm -f out.ini && $bin/prftool apply --atomic out.ini $size.ops"
  [ -n "$before" ] && add "old_apply_$size" "rm -f out.ini && $before/prftool apply --atomic out.ini $size.ops"
done
for k in k100 k10k; do
  for n in 1 1000; do
    add "set${n}_$k" "cp $k.ini out.ini && $bin/prftool apply --atomic out.ini add$n.ops"
    [ -n "$before" ] && add "old_set${n}_$k" "cp $k.ini out.ini && $before/prftool apply --atomic out.ini add$n.ops"
  done
done

# The output of each of ours is checked against the anchor's once, byte for byte.
if [ -n "$before" ]; then
  cd "$work"
  for pair in "profgen out.ini e15k.rc" "prftool apply --atomic out.ini s10k.ops"; do
    set -- $pair
    rm -f out.ini; "$bin/$1" "${@:2}" >/dev/null; mv out.ini ours.ini
    rm -f out.ini; "$before/$1" "${@:2}" >/dev/null; mv out.ini theirs.ini
    cmp -s ours.ini theirs.ini && echo "same bytes as the anchor: $1 ${*:2}" ||
      { echo "run.sh: $1 ${*:2} differs from the anchor" >&2; exit 1; }
  done
  cd - >/dev/null
fi

now() { date +%s%N; }
declare -A times stopped
runone() {  # runone NAME [LIMIT_US]: appends the time in us
  local t0 t1
  t0=$(now)
  if [ -n "${2:-}" ]; then
    (cd "$work" && timeout "$(awk -v u="$2" 'BEGIN { printf "%.3f", u / 1e6 }')" \
      bash -c "${cmd[$1]}" >/dev/null 2>&1) || { stopped[$1]=1; return; }
  else
    (cd "$work" && bash -c "${cmd[$1]}" >/dev/null)
  fi
  t1=$(now)
  times[$1]+="$(((t1 - t0) / 1000)) "
}
median() { printf '%s\n' $1 | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# A group: its public anchor first, then the others, rotating.
group() {  # group ANCHOR NAME...
  local anchor=$1 order=("$@") n=$# i j what limit
  for ((i = 0; i < rounds; i++)); do
    for ((j = 0; j < n; j++)); do
      what=${order[$(((i + j) % n))]}
      [ -n "${stopped[$what]:-}" ] && continue
      limit=""
      if [ -z "${NOCAP:-}" ] && [ "$what" != "$anchor" ] && [ -n "${times[$anchor]:-}" ]; then
        limit=$(( $(median "${times[$anchor]}") * cap ))
      fi
      runone "$what" "$limit"
    done
  done
  local ma
  ma=$(median "${times[$anchor]}")
  for what in "${order[@]}"; do
    if [ -n "${stopped[$what]:-}" ] && [ -z "${times[$what]:-}" ]; then
      printf '%-20s   > %6.0f ms  > %d x %s (stopped)\n' "$what" "$((ma * cap / 1000))" "$cap" "$anchor"
      continue
    fi
    local m
    m=$(median "${times[$what]}")
    awk -v w="$what" -v m="$m" -v a="$ma" -v an="$anchor" \
      'BEGIN { printf "%-20s %9.1f ms  %5.2f x %s\n", w, m / 1000, m / a, an }'
  done
}
med() { [ -n "${times[$1]:-}" ] && median "${times[$1]}" || echo ""; }
scaling() {  # scaling SMALL BIG
  local a b
  a=$(med "$1"); b=$(med "$2")
  if [ -z "$a" ] || [ -z "$b" ]; then echo "scaling $2/$1: not measured"; return; fi
  awk -v a="$a" -v b="$b" -v s="$1" -v l="$2" 'BEGIN { printf "scaling %s / (10 x %s): %.2f\n", l, s, b / (10 * a) }'
}
old() { [ -n "$before" ] && printf 'old_%s ' "$@"; }

echo "== profgen NEW RC / dconf compile"
group dconf_e15k profgen_e15k $(old profgen_e15k)
group dconf_e150k profgen_e150k $(old profgen_e150k)
scaling profgen_e15k profgen_e150k
[ -n "$before" ] && scaling old_profgen_e15k old_profgen_e150k
echo "== prftool apply --atomic into a new file / sqlite3, one transaction"
group sqlite_s10k apply_s10k $(old apply_s10k)
group sqlite_s100k apply_s100k $(old apply_s100k)
group sqlite_one100k apply_one100k $(old apply_one100k)
scaling apply_s10k apply_s100k
[ -n "$before" ] && scaling old_apply_s10k old_apply_s100k
echo "== one set in an application of K keys: (apply of 1,000 new keys - apply of 1) / 999"
sets=(set1_k100 set1000_k100 set1_k10k set1000_k10k)
[ -n "$before" ] && sets+=(old_set1_k100 old_set1000_k100 old_set1_k10k old_set1000_k10k)
NOCAP=1 group "${sets[@]}" >/dev/null
for who in "" old_; do
  [ -z "$who" ] || [ -n "$before" ] || continue
  a=$(( ($(med "${who}set1000_k100") - $(med "${who}set1_k100")) ))
  b=$(( ($(med "${who}set1000_k10k") - $(med "${who}set1_k10k")) ))
  awk -v a="$a" -v b="$b" -v w="${who:-new}" 'BEGIN {
    printf "%-4s per set at 100 keys %6.2f us, at 10,000 keys %6.2f us: %.2f x\n", w, a / 999, b / 999, b / a }'
done
