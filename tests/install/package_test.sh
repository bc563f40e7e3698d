#!/usr/bin/env bash
# Builds the Debian packages from a configured build tree into a temporary directory and
# checks them: the file names, the control fields (dependencies from dpkg-shlibdeps,
# sections, descriptions), the files they hold; installs them with dpkg into a scratch
# root (its own database, so the machine's is not touched), runs the installed prftool,
# removes them and checks that nothing of them is left. Then lintian, when installed, must
# report no error and no warning on any of them.
#
# Usage: package_test.sh BUILD_DIR VERSION SOVERSION
set -euo pipefail
build="$1"
version="$2"
soversion="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "cpack failed"; }
arch="$(dpkg --print-architecture)"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
libpkg="libprofkit$soversion"
pypkg="${PYTHON_PACKAGE:-}"  # set when the Python bindings are built
packages=(profkit "$libpkg" libprofkit-dev $pypkg)
deb() { echo "$work/out/${1}_${version}_${arch}.deb"; }
for p in "${packages[@]}"; do
  [[ -f $(deb "$p") ]] || fail "no $(basename "$(deb "$p")"); cpack made: $(ls "$work/out")"
done

field() { dpkg-deb -f "$(deb "$1")" "$2"; }
files() {
  dpkg-deb -c "$(deb "$1")" | awk '{print $6}' | sed 's|^\./||' | grep -v -e '/$' -e '^$' |
    LC_ALL=C sort
}
# package, field, expected value
while read -r p f want; do
  [[ $(field "$p" "$f") == "$want" ]] || fail "$p: $f is $(field "$p" "$f"), not $want"
done <<FIELDS
profkit Package profkit
profkit Version $version
profkit Section utils
profkit Architecture $arch
$libpkg Section libs
libprofkit-dev Section libdevel
FIELDS
# shlibdeps: the C and C++ runtimes, with versions; the dev package needs its library.
for p in profkit "$libpkg"; do
  depends="$(field "$p" Depends)"
  for lib in libc6 libstdc++6; do
    [[ $depends =~ (^|, )"$lib"\ \(\>=\ [0-9] ]] || fail "$p: Depends lacks a versioned $lib: $depends"
  done
  [[ $(field "$p" Description | wc -l) -ge 3 ]] || fail "$p: no extended description"
done
[[ $(field libprofkit-dev Depends) == *"$libpkg (= $version)"* ]] ||
  fail "libprofkit-dev: Depends is $(field libprofkit-dev Depends)"

# What goes where: the programs alone in profkit, the runtime library alone in its package.
files profkit >"$work/files"
for f in usr/bin/prftool usr/bin/prfdown usr/share/man/man1/prftool.1.gz \
  usr/share/bash-completion/completions/prftool \
  usr/share/doc/profkit/copyright usr/share/doc/profkit/changelog.gz; do
  grep -qx "$f" "$work/files" || fail "profkit lacks $f"
done
! grep -e '^usr/lib' -e '^usr/include' "$work/files" || fail "profkit holds library files"
diff <(files "$libpkg") - <<LIB || fail "$libpkg holds other files than the runtime library"
usr/lib/$multiarch/libprofkit.so.$soversion
usr/lib/$multiarch/libprofkit.so.$version
usr/share/doc/$libpkg/changelog.gz
usr/share/doc/$libpkg/copyright
LIB
files libprofkit-dev >"$work/files"
for f in usr/include/profkit/profkit.h usr/lib/$multiarch/libprofkit.a \
  usr/lib/$multiarch/libprofkit.so usr/lib/$multiarch/pkgconfig/profkit.pc \
  usr/lib/$multiarch/cmake/profkit/profkitConfig.cmake; do
  grep -qx "$f" "$work/files" || fail "libprofkit-dev lacks $f"
done
# Listed into a file first: under pipefail, grep -q ending the pipe early fails it.
dpkg-deb --ctrl-tarfile "$(deb "$libpkg")" | tar -t >"$work/control-files"
grep -qx './shlibs' "$work/control-files" || fail "$libpkg has no shlibs file"
if [[ -n $pypkg ]]; then
  [[ $(field "$pypkg" Section) == python ]] || fail "$pypkg: Section is $(field "$pypkg" Section)"
  [[ $(field "$pypkg" Depends) == *"python3 (>= 3."* ]] ||
    fail "$pypkg: Depends names no python3: $(field "$pypkg" Depends)"
  files "$pypkg" >"$work/python-files"
  grep -qx 'usr/lib/python3/dist-packages/profkit/__init__.py' "$work/python-files" ||
    fail "$pypkg does not install into Debian's dist-packages"
fi

# Install and remove into a scratch root with its own, empty dpkg database.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg_root() {
  # The runtimes they depend on are the machine's, not recorded in the scratch database;
  # maintainer scripts and triggers (ldconfig) would act on the machine, so none run.
  dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
    --no-triggers --log=/dev/null "$@"
}
debs=()
for p in "${packages[@]}"; do debs+=("$(deb "$p")"); done
dpkg_root -i "${debs[@]}" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "dpkg -i failed"; }
for p in "${packages[@]}"; do
  [[ $(dpkg_root -s "$p" | sed -n 's/^Status: //p') == "install ok installed" ]] ||
    fail "dpkg does not list $p as installed"
done
"$root/usr/bin/prftool" --help >"$work/help" 2>&1 || fail "the installed prftool --help failed"
grep -q 'prftool' "$work/help" || fail "the installed prftool --help printed no usage"
if [[ -n $pypkg ]]; then
  [[ $(PYTHONPATH="$root/usr/lib/python3/dist-packages" "$PYTHON" -c \
    'import profkit; print(profkit.__version__)') == "$version" ]] ||
    fail "the packaged Python module does not import or has another version"
fi
dpkg_root -r "${packages[@]}" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "dpkg -r failed"; }
left="$(find "$root" -path "$root/var" -prune -o -type f -print)"
[[ -z $left ]] || fail "dpkg -r left files: $left"

if command -v lintian >/dev/null; then
  # Errors and warnings only; informational tags are listed in the packaging notes.
  lintian --fail-on error,warning "${debs[@]}" >"$work/lintian" 2>&1 ||
    { cat "$work/lintian"; fail "lintian reports errors or warnings"; }
  cat "$work/lintian"
else
  echo "lintian is not installed: not run"
fi
echo "package test passed"
