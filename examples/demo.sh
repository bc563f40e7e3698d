#!/usr/bin/env bash
# The demo: build a profile with profgen from the example RC script, run it again and apply
# the example update script, build more profiles with profgen and prfdown, edit one with
# prftool, and show what each holds.
#
# In the clone:  examples/demo.sh [BUILD]
#   runs the programs in BUILD/bin and writes the profiles into BUILD/demo (BUILD defaults
#   to "build"; make demo passes its own after building everything).
# Installed:     demo.sh [DIR]   (share/doc/profkit/examples/demo.sh)
#   runs the installed programs: those of the install tree the script lies in (PREFIX/bin
#   for PREFIX/share/doc/profkit/examples/demo.sh), else the first on PATH; writes the
#   profiles into DIR (default: profkit-demo in the current directory), which it creates
#   and marks as its own; an existing DIR without its mark is refused, never emptied.
# Builds nothing itself. Starts from an empty directory every time, so running it twice
# gives the same result.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [[ $(basename "$here") == examples && -f "$here/../CMakeLists.txt" ]]; then
  build="${1:-build}"
  bin="$build/bin"
  demo="$build/demo"
  if [[ ! -x "$bin/profgen" ]]; then
    echo "demo: $bin/profgen not found; run 'make' first" >&2
    exit 1
  fi
  rm -rf "$demo"
  mkdir -p "$demo"
else
  demo="${1:-profkit-demo}"
  prefix="${here%/share/doc/profkit/examples}"
  if [[ $prefix != "$here" && -x "$prefix/bin/profgen" ]]; then
    bin="$prefix/bin"
  elif command -v profgen >/dev/null; then
    bin="$(dirname "$(command -v profgen)")"
  else
    where="not on PATH"
    [[ $prefix == "$here" ]] || where="neither in $prefix/bin nor on PATH"
    echo "demo: profgen is $where; install profkit first" >&2
    exit 1
  fi
  mark="$demo/.profkit-demo"
  if [[ -e $demo && ! -f $mark ]]; then
    echo "demo: $demo exists and is not a directory the demo made; name another one" >&2
    exit 1
  fi
  rm -rf "$demo"
  mkdir -p "$demo"
  : >"$mark"
fi
profgen="$bin/profgen"
prftool="$bin/prftool"

# The emulated host: release 2.1 (version 20.10), code page 850, whatever the caller's
# environment says, so the demo shows the same thing everywhere.
export ZEL_VERSION=20.10 ZEL_CODEPAGE=850

# Runs profgen, shows its command line, its message line and its exit status.
run_profgen() {
  echo "\$ profgen $*"
  local status=0
  "$profgen" "$@" || status=$?
  echo "(exit status $status)"
  echo
}

# Shows what a profile holds: through prftool when it is built, else as hex bytes.
show_profile() {
  local file="$1"
  echo "--- $(basename "$file"): $(stat -c %s "$file") bytes"
  if [[ -x "$prftool" ]]; then
    "$prftool" dump "$file"
    "$prftool" check "$file"
  else
    od -A d -t x1 "$file"
    cat <<'EOF'
(prftool is not built: raw bytes. Offset 0 is the 20-byte header: signature ff ff ff ff,
 first application, file length, free bytes, first free block, each 4 bytes little-endian.
 Then each application record (20 bytes) with its name, each key record (24 bytes) with its
 name and its value.)
EOF
  fi
  echo
}

# The example scripts beside this file: demo.rc defines a program group and key entries,
# demo-again.rc runs over the existing profile, demo-update.txt renames and removes.
examples="$(dirname "${BASH_SOURCE[0]}")"
rc="$demo/empty.rc"
: >"$rc"

echo "== 1. A new profile built from examples/demo.rc: group Tools with three programs,"
echo "      the key entries, then the stamp VX_INFO/Version"
run_profgen "$demo/demo.ini" "$examples/demo.rc"
show_profile "$demo/demo.ini"

echo "== 2. The same profile with examples/demo-again.rc: an existing key is kept, one after"
echo "      REPLACEMODE is overwritten, and the SYS_DLLS module lists are brought up to date"
run_profgen "$demo/demo.ini" "$examples/demo-again.rc"
show_profile "$demo/demo.ini"

echo "== 3. The update script examples/demo-update.txt: Tools becomes Utilities, Editor is"
echo "      renamed, Old Game is removed (the update script is the third argument, so an"
echo "      empty RC script stands before it)"
run_profgen "$demo/demo.ini" "$rc" "$examples/demo-update.txt"
show_profile "$demo/demo.ini"

echo "== 4. A host without a release class (20.80), gate switched off with -V: no stamp"
ZEL_VERSION=20.80 run_profgen "$demo/unstamped.ini" "$rc" -V
show_profile "$demo/unstamped.ini"

echo "== 5. A host without a release class and no switch: refused"
ZEL_VERSION=20.80 run_profgen "$demo/refused.ini" "$rc"

# A client profile in the newer record-tagged format, written byte by byte: the magic, then
# an "APPN" record per application and a "KEYV" record per key (lengths little-endian).
le32() {
  local v=$1
  printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $(((v >> 8) & 255)))"
  printf "\\x$(printf %02x $(((v >> 16) & 255)))\\x$(printf %02x $(((v >> 24) & 255)))"
}
appn() {
  printf 'APPN'
  printf '\0%.0s' {1..12}
  le32 ${#1}
  printf '%s\0' "$1"
}
keyv() {  # name, text value (stored with its NUL)
  printf 'KEYV'
  printf '\0%.0s' {1..8}
  le32 $((${#2} + 1))
  le32 0
  printf '\0%.0s' {1..4}
  le32 ${#1}
  printf '%s\0' "$1"
  printf '%s\0' "$2"
}
newer="$demo/client.ini"
{
  printf '\xdd\xcc\xbb\xaa'
  appn "Colors"
  keyv "Background" "204 204 204"
  keyv "Window" "255 255 255"
  appn "Desktop"
  keyv "Wallpaper" 'C:\ZEL\BLUE.BMP'
} >"$newer"

echo "== 6. A newer-format profile ($(stat -c %s "$newer") bytes) converted in place by prfdown"
echo "\$ prfdown $newer"
status=0
"$bin/prfdown" "$newer" || status=$?
echo "(exit status $status)"
echo
show_profile "$newer"

echo "== 7. The converted profile updated by profgen: the stamp is appended at the end"
run_profgen "$newer"
show_profile "$newer"

if [[ -x "$prftool" ]]; then
  echo "== 8. An edit with prftool, through the same engine"
  echo "\$ prftool set $newer Desktop Wallpaper 'C:\\ZEL\\GREEN.BMP'"
  "$prftool" set "$newer" Desktop Wallpaper 'C:\ZEL\GREEN.BMP'
  echo
  show_profile "$newer"
fi
