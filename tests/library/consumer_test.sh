#!/usr/bin/env bash
# Installs the build tree under a DESTDIR, then builds examples/library against that
# installed tree alone: with CMake's find_package (the shared and the static library) and
# with pkg-config, and runs each build on a new profile. The installed prftool reads the
# result back.
#
# Usage: consumer_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build="$1"
source="$2"
version="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "cmake --install failed"; }
prefix="$work/stage/usr"

# What the demo prints on a new profile.
expected="[Desktop]
Wallpaper = 16 bytes
[Colors]
Background = 12 bytes
Depth = 2 bytes
wallpaper: C:\\ZEL\\BLUE.BMP
problems: 0
profkit $version"

run_demo() {  # program, profile
  local out
  out="$("$1" "$2")" || fail "$1 failed"
  [[ $out == "$expected" ]] || fail "$1 printed:
$out"
  [[ $("$prefix/bin/prftool" get "$2" Colors Depth --hex) == 0800 ]] ||
    fail "prftool does not read back what $1 wrote"
}

# The shared library exports the public API alone: no engine name can clash with a
# program's own.
lib="$(find "$prefix" -name "libprofkit.so.$version")"
foreign="$(nm -DC --defined-only "$lib" | cut -d' ' -f3- |
  grep -v -e '^profkit::' -e '^typeinfo for profkit::' -e '^typeinfo name for profkit::' \
    -e '^vtable for profkit::' || true)"
[[ -z $foreign ]] || fail "libprofkit.so exports other names: $(head -5 <<<"$foreign")"
# And within profkit:: only the public classes and functions of include/profkit/: a name
# of the library's own under profkit:: (an inner namespace, Profile::State) stays local.
inner="$(nm -DC --defined-only "$lib" | cut -d' ' -f3- |
  grep -v -e '^profkit::\(Profile\|Transaction\|Error\)::' -e '^profkit::Version()$' \
    -e '^profkit::CheckFile(' -e '^\(typeinfo\|typeinfo name\|vtable\) for profkit::Error$' |
  grep . || true)"
[[ -z $inner ]] || fail "libprofkit.so exports names beyond the public API: $(head -5 <<<"$inner")"
state="$(nm -DC --defined-only "$lib" | cut -d' ' -f3- | grep -e '^profkit::Profile::State::' || true)"
[[ -z $state ]] || fail "libprofkit.so exports the library's own Profile::State: $state"

cmake -S "$source/examples/library" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/log" 2>&1 || { cat "$work/log"; fail "configure"; }
cmake --build "$work/cmake" >"$work/log" 2>&1 || { cat "$work/log"; fail "build"; }
readelf -d "$work/cmake/profile_demo" | grep -q "NEEDED.*\[libprofkit.so.0.2\]" ||
  fail "profile_demo does not link libprofkit.so.0.2"
! readelf -d "$work/cmake/profile_demo_static" | grep -q "NEEDED.*libprofkit" ||
  fail "profile_demo_static links the shared library"
run_demo "$work/cmake/profile_demo" "$work/a.ini"
run_demo "$work/cmake/profile_demo_static" "$work/b.ini"

# pkg-config over the installed .pc file, its prefix moved to where the tree was staged.
pcdir="$(dirname "$(find "$prefix" -name profkit.pc)")"
pc() { PKG_CONFIG_PATH="$pcdir" pkg-config --define-variable=prefix="$prefix" "$@" profkit; }
[[ $(pc --modversion) == "$version" ]] || fail "pkg-config says version $(pc --modversion)"
# shellcheck disable=SC2046
g++ -std=c++20 -o "$work/pc_demo" "$source/examples/library/profile_demo.cpp" \
  $(pc --cflags --libs) || fail "g++ with pkg-config's flags"
LD_LIBRARY_PATH="$(pc --variable=libdir)" run_demo "$work/pc_demo" "$work/c.ini"
echo "consumer test passed"
