#!/usr/bin/env bash
# Installs a build tree twice, under DESTDIR with prefix /usr and with a plain --prefix, and
# checks what lands where (exactly the expected files, man pages that decompress to the
# pages in docs/), then runs the installed programs: dpysetup and prflift on a host level
# that runs the converter must find the installed prfdown beside them, with a PATH that
# holds no prfdown.
#
# Usage: install_test.sh BUILD_DIR SOURCE_DIR LIBDIR (LIBDIR relative to the prefix)
set -euo pipefail
build="$1"
source="$2"
libdir="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files an install puts under PREFIX (directories left out), sorted.
expected_files() {
  local p
  for p in dpysetup prfdown prflift prftool profgen; do echo "bin/$p"; done
  for p in dpysetup prfdown prflift prftool profgen; do echo "share/man/man1/$p.1.gz"; done
  for p in demo-again.rc demo-update.txt demo.rc demo.sh; do
    echo "share/doc/profkit/examples/$p"
  done
  echo share/doc/profkit/format.md
  for p in dpysetup prfdown prflift prftool profgen; do
    echo "share/bash-completion/completions/$p"
  done
  for p in error.h profile.h profkit.h transaction.h version.h; do echo "include/profkit/$p"; done
  for p in profkitConfig.cmake profkitConfigVersion.cmake profkitTargets-CONFIG.cmake \
    profkitTargets.cmake; do
    echo "$libdir/cmake/profkit/$p"
  done
  echo "$libdir/libprofkit.a"
  echo "$libdir/libprofkit.so"
  echo "$libdir/libprofkit.so.0.2"
  echo "$libdir/libprofkit.so.0.2.0"
  echo "$libdir/pkgconfig/profkit.pc"
  if [[ -n ${PYTHON:-} ]]; then
    echo "$pydir/profkit/__init__.py"
    echo "$pydir/profkit/__init__.pyi"
    echo "$pydir/profkit/_errors.py"
    echo "$pydir/profkit/_profkit.EXT"
    echo "$pydir/profkit/_profkit.pyi"
    echo "$pydir/profkit/py.typed"
  fi
  echo share/doc/profkit/copyright
  echo share/doc/profkit/changelog.gz
  if [[ -n "${EXTRA_FILES:-}" ]]; then printf '%s\n' $EXTRA_FILES; fi
}

check_tree() {  # root of the installed tree, the prefix it was installed for
  local root="$1"
  diff <(expected_files | LC_ALL=C sort) \
    <(cd "$root" && find . -type f -o -type l | sed -e 's|^\./||' \
      -e 's|profkitTargets-[a-z]*\.cmake$|profkitTargets-CONFIG.cmake|' \
      -e 's|/_profkit\..*\.so$|/_profkit.EXT|' | LC_ALL=C sort) ||
    fail "installed files under $root differ from the expected list (< expected, > installed)"
  local p
  for p in dpysetup prfdown prflift prftool profgen; do
    [[ -x "$root/bin/$p" ]] || fail "$root/bin/$p is not executable"
    cmp -s <(gzip -dc "$root/share/man/man1/$p.1.gz") "$source/docs/$p.1" ||
      fail "installed man page $p.1.gz is not docs/$p.1"
  done
  cmp -s "$root/share/doc/profkit/format.md" "$source/docs/format.md" || fail "format.md differs"
  [[ $(sed -n 's/^prefix=//p' "$root/$libdir/pkgconfig/profkit.pc") == "$2" ]] ||
    fail "profkit.pc under $root does not name the prefix $2"
  for p in dpysetup prfdown prflift prftool profgen; do
    cmp -s "$root/share/bash-completion/completions/$p" "$source/completion/profkit.bash" ||
      fail "completion file $p is not completion/profkit.bash"
  done
}

# 1. A staged install: DESTDIR plus the prefix a package uses.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "cmake --install with DESTDIR failed"; }
[[ -d "$work/stage/usr" ]] || fail "nothing installed under DESTDIR/usr"
[[ $(find "$work/stage" -mindepth 1 -maxdepth 1) == "$work/stage/usr" ]] ||
  fail "files installed outside DESTDIR/usr"
pydir="${PYTHON_USR_DIR:-}"
check_tree "$work/stage/usr" /usr

# 2. A plain prefix, no DESTDIR.
cmake --install "$build" --prefix "$work/opt" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "cmake --install --prefix failed"; }
pydir="${PYTHON_OTHER_DIR:-}"
check_tree "$work/opt" "$work/opt"

# The installed Python package imports, from where it was installed.
if [[ -n ${PYTHON:-} ]]; then
  version="$(PYTHONPATH="$work/opt/$PYTHON_OTHER_DIR" "$PYTHON" -c \
    'import profkit; print(profkit.__file__); print(profkit.__version__)')" ||
    fail "the installed Python package does not import"
  [[ $version == "$work/opt/$PYTHON_OTHER_DIR/profkit/__init__.py"* ]] ||
    fail "python imported another profkit: $version"
fi

# 3. The installed programs, with a PATH that holds none of ours.
bin="$work/stage/usr/bin"
export PATH=/usr/bin:/bin
unset ZEL_SYSTEM_PROFILE ZEL_USER_PROFILE ZEL_CODEPAGE
cd "$work"
status=0
ZEL_VERSION=20.26 "$bin/dpysetup" /D:merdrv32 /C:user.ini || status=$?
[[ $status -eq 0 ]] || fail "installed dpysetup at 20.26 ended with $status, not 0"
[[ $(od -An -tx1 -N4 user.ini | tr -d ' ') == ffffffff ]] ||
  fail "dpysetup at 20.26 left user.ini unconverted: the installed prfdown did not run"
[[ $("$bin/prftool" get user.ini VX_DISPLAYDRIVERS CURRENTDRIVER) == MERDRV32 ]] ||
  fail "installed prftool does not read the key dpysetup wrote"

mkdir -p client/ZEL
"$bin/prftool" set client/ZEL/ZELINI.20 Desktop Wallpaper 'C:\ZEL\BLUE.BMP'
"$bin/prftool" set client/ZEL/ZELSYINI.20 SYS Boot 'C:\ZEL'
status=0
ZEL_VERSION=20.10 "$bin/prflift" C D client || status=$?
[[ $status -eq 0 ]] || fail "installed prflift at 20.10 ended with $status, not 0"
[[ $("$bin/prftool" get client/ZEL/ZELINI.20 Desktop Wallpaper) == 'D:\ZEL\BLUE.BMP' ]] ||
  fail "prflift's copy was not rewritten and converted back by the installed prfdown"

# The control: the same dpysetup alone in a directory, with no prfdown beside it nor on
# PATH, cannot start the converter (227), so the runs above did use the installed one.
mkdir alone
cp "$bin/dpysetup" alone/
status=0
ZEL_VERSION=20.26 alone/dpysetup /D:merdrv32 /C:other.ini || status=$?
[[ $status -eq 227 ]] || fail "dpysetup without a prfdown ended with $status, not 227"
echo "install test passed"
