#!/usr/bin/env bash
# prftool's reads against the work that cannot be skipped, paired in one run with an anchor
# build (BEFORE_BIN, a bin folder holding prftool; unset: only the build under test):
#   dump of profiles of 10,000 and 100,000 keys (100 and 1,000 applications of 100 keys,
#     values of 0 to 60 letters) beside dump_floor.c (built here with cc -O2: reads the
#     file once, walks the chains with the same checks, writes the same bytes; its output
#     is compared with dump's first) and cat of the file;
#   get of the last key of the last application beside cat (100,000 keys) and /bin/true
#     (10,000 keys);
#   prftool --version beside /bin/true (start-up).
# Output goes to /dev/null. The order rotates from round to round; each figure is the median
# of the rounds (ROUNDS, default 21). Each run is timed around the shell's own start of it;
# with TIMER=spawn, by spawn_rounds.c instead (built here too), without a shell in between,
# which leaves the shell's millisecond out of every figure. With BEFORE_BIN set, a closing
# table gives each target's ratio before (the anchor) and after (the build under test).
#
#   [TIMER=spawn] [BEFORE_BIN=DIR] bench/prftool/floor.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=${1:?usage: floor.sh BUILD_DIR [ROUNDS]}
rounds=${2:-21}
bin=$(cd "$build/bin" && pwd)
before=${BEFORE_BIN:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/floor-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"${CC:-cc}" -O2 -o "$work/dump_floor" "$here/dump_floor.c"
timer=${TIMER:-shell}
[ "$timer" = spawn ] && "${CC:-cc}" -O2 -o "$work/spawn_rounds" "$here/spawn_rounds.c"
for apps in 100 1000; do
  awk -v apps="$apps" 'BEGIN { srand(3)
    for (a = 0; a < apps; a++) for (k = 0; k < 100; k++) {
      n = int(rand() * 61); v = ""
      for (i = 0; i < n; i++) v = v sprintf("%c", 97 + int(rand() * 26))
      printf "set\tApp%03d\tKey%03d\t%s\n", a, k, v } }' >"$work/p$apps.ops"
  "$bin/prftool" apply --atomic "$work/p$apps.ini" "$work/p$apps.ops"
  "$work/dump_floor" "$work/p$apps.ini" >"$work/floor.txt"
  "$bin/prftool" dump "$work/p$apps.ini" >"$work/dump.txt"
  cmp -s "$work/floor.txt" "$work/dump.txt" ||
    { echo "floor.sh: dump_floor and dump differ on $apps applications" >&2; exit 1; }
done
f10=$work/p100.ini
f100=$work/p1000.ini
declare -A cmd=(
  [floor_10k]="$work/dump_floor $f10" [dump_10k]="$bin/prftool dump $f10" [cat_10k]="cat $f10"
  [floor_100k]="$work/dump_floor $f100" [dump_100k]="$bin/prftool dump $f100" [cat_100k]="cat $f100"
  [get_100k]="$bin/prftool get $f100 App999 Key099" [get_10k]="$bin/prftool get $f10 App099 Key099"
  [true]="/bin/true" [version]="$bin/prftool --version"
)
order=(floor_10k dump_10k cat_10k floor_100k dump_100k cat_100k get_100k get_10k true version)
if [ -n "$before" ]; then
  cmd[old_dump_10k]="$before/prftool dump $f10"
  cmd[old_dump_100k]="$before/prftool dump $f100"
  cmd[old_get_100k]="$before/prftool get $f100 App999 Key099"
  cmd[old_get_10k]="$before/prftool get $f10 App099 Key099"
  cmd[old_version]="$before/prftool --version"
  order+=(old_dump_10k old_dump_100k old_get_100k old_get_10k old_version)
fi
declare -A times
now() { date +%s%N; }
if [ "$timer" = spawn ]; then
  list=()
  for what in "${order[@]}"; do list+=("${cmd[$what]}"); done
  mapfile -t medians < <("$work/spawn_rounds" "$rounds" "${list[@]}")
  for ((j = 0; j < ${#order[@]}; j++)); do times[${order[$j]}]=${medians[$j]}; done
else
  for ((i = 0; i < rounds; i++)); do
    n=${#order[@]}
    for ((j = 0; j < n; j++)); do
      what=${order[$(((i + j) % n))]}
      t0=$(now)
      # shellcheck disable=SC2086
      ${cmd[$what]} >/dev/null
      t1=$(now)
      times[$what]+="$(((t1 - t0) / 1000)) "
    done
  done
fi
median() { printf '%s\n' $1 | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio() {  # ratio WHAT AGAINST
  [ -n "${times[$1]:-}" ] || return 0
  awk -v w="$1" -v a="$2" -v m="$(median "${times[$1]}")" -v b="$(median "${times[$2]}")" \
    'BEGIN { printf "%-14s %8.2f ms  %5.2f x %s\n", w, m / 1000, m / b, a }'
}
for who in "" old_; do
  ratio "${who}dump_10k" floor_10k
  ratio "${who}dump_100k" floor_100k
  ratio "${who}dump_100k" cat_100k
  ratio "${who}get_100k" cat_100k
  ratio "${who}get_10k" true
  ratio "${who}version" true
done
ratio floor_100k cat_100k
# Before and after, target by target.
if [ -n "$before" ]; then
  rate() { awk -v m="$(median "${times[$1]}")" -v b="$(median "${times[$2]}")" 'BEGIN { printf "%.2f", m / b }'; }
  printf '\n%-28s %6s %7s %7s   (timer: %s, %d rounds)\n' target goal before after "$timer" "$rounds"
  row() { printf '%-28s %6s %7s %7s\n' "$1" "$2" "$(rate "old_$3" "$4")" "$(rate "$3" "$4")"; }
  row "dump / floor, 10,000 keys" 1.30 dump_10k floor_10k
  row "dump / floor, 100,000 keys" 1.30 dump_100k floor_100k
  row "get / cat, 100,000 keys" 1.00 get_100k cat_100k
  row "get / true, 10,000 keys" 1.50 get_10k true
  row "--version / true" 1.10 version true
fi
