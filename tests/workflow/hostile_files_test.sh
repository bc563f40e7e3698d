#!/bin/bash
# Hostile files given to the built programs, each run checked for its status, its line on
# standard error and every file of the directory afterwards:
#   - a 5 GiB sparse profile (more than 32-bit offsets address) and a 3 GiB one (more than
#     the memory left to hold it) under a 2 GB address-space limit (ulimit -v), given to
#     every program and every prftool subcommand: refused with the program's failure
#     status and a reason, never an abort, the file untouched, nothing else written;
#   - a pipe or a device as profgen's profile: message 1 and a line saying what it is;
#   - an endless device as apply's OPS: the first line is malformed, nothing applied;
#   - an empty profile file (what an interrupted creation of an earlier build left): taken
#     as missing;
#   - prftool set on a missing file with each status query (newfstatat) failing in turn
#     from outside (strace's fault injection, when strace can trace here): no empty file is
#     ever left, and a failure names the call that failed.
# usage: hostile_files_test.sh BIN_DIR EXAMPLE_RC
set -u
bin=$(realpath "$1")
rc=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
export ZEL_VERSION=20.00
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The directory's files with their sizes, one a line.
listing() { find . -maxdepth 1 -type f -printf '%f %s\n' | sort; }

# check NAME STATUS TEXT COMMAND...: the command ends with STATUS, standard error holds
# TEXT (is empty when TEXT is) and no sign of an abort, and the directory is as it was.
check() {
  local name=$1 want=$2 text=$3
  shift 3
  local before after status
  before=$(listing)
  timeout 60 "$@" >out.txt 2>err.txt
  status=$?
  after=$(listing | grep -v '^\(out\|err\)\.txt ')
  before=$(grep -v '^\(out\|err\)\.txt ' <<<"$before")
  [[ $status == "$want" ]] || fail "$name: status $status, expected $want; $(head -c 300 err.txt)"
  if [[ -z $text ]]; then
    [[ ! -s err.txt ]] || fail "$name: standard error is not empty: $(head -c 300 err.txt)"
  else
    grep -qF -- "$text" err.txt || fail "$name: standard error lacks \"$text\": $(head -c 300 err.txt)"
  fi
  if grep -q 'terminate called\|bad_alloc' err.txt; then fail "$name: aborted"; fi
  [[ $before == "$after" ]] || fail "$name: the directory changed: $before -> $after"
}

"$bin/profgen" p.ini "$rc" >/dev/null || fail "profgen cannot build the sample profile"
"$bin/prftool" dump --json p.ini >p.json
printf 'set\tA\tk\tv\n' >ops.txt

# --- huge profiles under an address-space limit -------------------------------------------
if grep -qaE "__asan_init|__tsan_init" "$bin/prftool"; then
  echo "skipped the address-space table: a sanitizer build reserves more than the limit"
else
  cp p.ini big.ini
  truncate -s 5G big.ini
  cp p.ini mid.ini
  truncate -s 3G mid.ini
  mkdir -p client/ZEL
  cp big.ini client/ZEL/ZELINI.20
  cp big.ini client/ZEL/ZELSYINI.20
  big="larger than 4 GiB"
  mem="not enough memory to hold"
  #      file     status text      command after the program (@ = the file)
  table=(
    "big 2 $big|prftool dump @"            "mid 0 |prftool dump @"
    "big 2 $big|prftool check @"           "mid 2 $mem|prftool check @"
    "big 2 $big|prftool get @ A k"         "mid 1 no application|prftool get @ A k"
    "big 2 $big|prftool set @ A k v"       "mid 2 $mem|prftool set @ A k v"
    "big 2 $big|prftool delete @ A"        "mid 2 $mem|prftool delete @ A"
    "big 2 $big|prftool apply @ ops.txt"   "mid 2 $mem|prftool apply @ ops.txt"
    "big 2 $big|prftool apply --atomic @ ops.txt" "mid 2 $mem|prftool apply --atomic @ ops.txt"
    "big 2 $big|prftool repair @ -o out.ini" "mid 2 $mem|prftool repair @ -o out.ini"
    "big 2 $big|prftool compact @"         "mid 2 $mem|prftool compact @"
    "big 2 $big|prftool programs @"        "mid 2 $mem|prftool programs @"
    "big 2 $big|prftool map @"             "mid 2 $mem|prftool map @"
    "big 2 $big|prftool export @ --ops"    "mid 2 $mem|prftool export @ --ops"
    "big 2 $big|prftool export @ --rc"     "mid 2 $mem|prftool export @ --rc"
    "big 2 $big|prftool diff @ p.ini"      "mid 2 $mem|prftool diff @ p.ini"
    "big 2 $big|prftool list @"            "mid 2 $mem|prftool list @"
    "big 2 $big|prftool load @ p.json"     "mid 2 $mem|prftool load @ p.json"
    "big 1 $big|profgen @ $rc"             "mid 1 $mem|profgen @ $rc"
    "big 1 $big|profgen @"                 "mid 1 $mem|profgen @"
    "big 65 4 GB limit|prfdown @"          "mid 65 in the classic format|prfdown @"
    "big 4 larger than a profile file may be|dpysetup /D:pelDRVa /C:@"
    "mid 4 larger than a profile file may be|dpysetup /D:pelDRVa /C:@"
    "big 5 larger than a profile file may be|prflift C D client"
  )
  for row in "${table[@]}"; do
    head=${row%%|*}
    command=${row#*|}
    file=${head%% *}.ini
    rest=${head#* }
    status=${rest%% *}
    text=${rest#* }
    [[ $text == "$status" ]] && text=""
    read -r -a words <<<"${command//@/$file}"
    words[0]=$bin/${words[0]}
    check "${command//@/$file}" "$status" "$text" \
      bash -c 'ulimit -v 2000000 && exec "$@"' limited "${words[@]}"
  done
  rm -rf big.ini mid.ini client
fi

# --- pipes and devices as profgen's profile ---------------------------------------------
mkfifo fifo
for path in fifo /dev/zero /dev/full /dev/urandom /dev/null; do
  kind="a character device"
  [[ $path == fifo ]] && kind="a pipe (FIFO)"
  check "profgen $path" 1 "$path: cannot open the profile: it is $kind, not a regular file" \
    "$bin/profgen" "$path" "$rc"
  grep -qx 'PROFGEN.EXE - Error in INI file ' out.txt || fail "profgen $path: $(cat out.txt)"
done

# --- endless devices as apply's operations ---------------------------------------------
cp p.ini good.ini
for ops in /dev/zero /dev/full /dev/urandom; do
  check "apply good.ini $ops" 2 "prftool: $ops: line 1: " "$bin/prftool" apply good.ini "$ops"
  grep -q "; nothing applied$" err.txt || fail "apply $ops: $(head -c 300 err.txt)"
  check "apply missing.ini $ops" 2 "nothing applied" "$bin/prftool" apply missing.ini "$ops"
done
cmp -s p.ini good.ini || fail "apply of an endless device changed the profile"

# --- an empty profile file is taken as missing ------------------------------------------
"$bin/profgen" fresh.ini "$rc" >/dev/null
: >empty.ini
"$bin/profgen" empty.ini "$rc" >out.txt 2>err.txt
[[ $? == 0 && ! -s err.txt ]] || fail "profgen over an empty file: $(cat out.txt err.txt)"
cmp -s fresh.ini empty.ini || fail "profgen over an empty file: not the bytes of a new profile"
: >empty.ini
"$bin/prftool" set empty.ini A k v 2>err.txt || fail "set on an empty file: $(cat err.txt)"
[[ $("$bin/prftool" get empty.ini A k) == v ]] || fail "set on an empty file: value not there"
# A command on an existing profile leaves an empty file as it is.
for command in "delete @ A" "compact @"; do
  : >empty.ini
  read -r -a words <<<"${command//@/empty.ini}"
  check "$command on an empty file" 2 "empty.ini: not a profile: 0 bytes" "$bin/prftool" "${words[@]}"
done
rm -f fresh.ini empty.ini fifo

# --- a status query failing from outside, in turn ---------------------------------------
if strace -f -qq -o /dev/null -e trace=newfstatat true 2>/dev/null; then
  injected=0
  for n in $(seq 1 60); do
    rm -f q.ini q.ini-journal
    # LeakSanitizer cannot run under a tracer: a sanitizer build checks no leaks here.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
      strace -f -qq -o /dev/null -e trace=newfstatat \
      -e inject=newfstatat:error=EIO:when=$n "$bin/prftool" set q.ini App1 Key1 first 2>err.txt
    status=$?
    if [[ -e q.ini && ! -s q.ini ]]; then fail "stat $n: an empty q.ini is left"; fi
    if [[ $status == 0 ]]; then
      "$bin/prftool" check q.ini >/dev/null || fail "stat $n: success, but q.ini is not sound"
      continue
    fi
    injected=$((injected + 1))
    [[ -e q.ini ]] && fail "stat $n: a failed set left the file it created: $(cat err.txt)"
    if grep -q 'not a profile: 0 bytes' err.txt; then fail "stat $n: $(cat err.txt)"; fi
    if grep -q 'cannot be created: ' err.txt && ! grep -q '(f\?stat)' err.txt; then
      fail "stat $n: the failed call is not named: $(cat err.txt)"
    fi
  done
  [[ $injected -gt 0 ]] || fail "no injected status query made the set fail"
else
  echo "skipped the injected status queries: strace cannot trace here"
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  exit 1
fi
echo "all hostile files handled"
