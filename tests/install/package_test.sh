#!/usr/bin/env bash
# Builds the Debian packages from a configured build tree into a temporary directory and
# checks them: cpack says no warning, the file names, the control fields (dependencies
# from dpkg-shlibdeps, sections, descriptions, bash-completion recommended), the files they
# hold (the static library without debugging sections), the shlibs file; installs them
# with dpkg into a scratch root (its own database, so the machine's is not touched), runs
# the installed prftool and the installed demo (with the programs beside it, and a copy of
# it with the programs on PATH), removes them and checks that nothing of them is left.
# Then lintian, when installed, must report no error and no warning on any of them.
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
# Nothing for the developers either: a warning is a packaging fault to fix, not to read past.
! grep -i -A6 'warning' "$work/log" || fail "cpack printed a warning"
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
profkit Recommends bash-completion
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
shlibs="$(dpkg-deb --ctrl-tarfile "$(deb "$libpkg")" | tar -xO ./shlibs)"
[[ $shlibs == "libprofkit $soversion $libpkg (= $version)" ]] ||
  fail "$libpkg: the shlibs file is not the library's soname and package: $shlibs"
# The static library: no debugging sections, but its symbol table, to link against.
dpkg-deb --fsys-tarfile "$(deb libprofkit-dev)" |
  tar -xO "./usr/lib/$multiarch/libprofkit.a" >"$work/libprofkit.a"
readelf -S --wide "$work/libprofkit.a" >"$work/sections"
[[ $(grep -c '^File: ' "$work/sections") -gt 1 ]] || fail "libprofkit.a: no members read"
! grep -q -E '\.(z)?debug_' "$work/sections" ||
  fail "libprofkit-dev ships libprofkit.a with debugging sections ($(stat -c %s "$work/libprofkit.a") bytes)"
nm --defined-only -C "$work/libprofkit.a" 2>/dev/null >"$work/symbols"
grep -q ' T profkit::Profile::Open(' "$work/symbols" ||
  fail "libprofkit.a lost its symbol table: profkit::Profile::Open is not defined in it"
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

# The installed demo runs the installed programs: in place, those beside it in /usr/bin of
# the root, with a PATH that holds none of ours; a copy of it elsewhere, those on PATH.
# Either way it writes into profkit-demo in the current directory and ends converting,
# editing and checking the client profile.
examples="$root/usr/share/doc/profkit/examples"
mkdir -p "$work/run/beside" "$work/run/path" "$work/copy"
(cd "$work/run/beside" && PATH=/usr/bin:/bin bash "$examples/demo.sh") >"$work/demo-beside" 2>&1 ||
  { cat "$work/demo-beside"; fail "the installed demo failed beside the installed programs"; }
cp "$examples"/* "$work/copy/"
(cd "$work/run/path" && PATH="$root/usr/bin:/usr/bin:/bin" bash "$work/copy/demo.sh") \
  >"$work/demo-path" 2>&1 ||
  { cat "$work/demo-path"; fail "a copy of the installed demo failed with the programs on PATH"; }
for run in beside path; do
  out="$work/demo-$run"
  ! grep -n 'not found\|build/bin' "$out" || fail "the installed demo ($run) looked for a build tree"
  [[ $(grep -c '^sound: ' "$out") -eq 7 ]] ||
    { cat "$out"; fail "the demo ($run) did not show its 7 profiles sound"; }
  tail -5 "$out" | grep -Fqx 'Wallpaper = "C:\\ZEL\\GREEN.BMP"' ||
    { cat "$out"; fail "the demo ($run) did not end with the edited client profile"; }
  [[ $(od -An -tx1 -N4 "$work/run/$run/profkit-demo/client.ini" | tr -d ' ') == ffffffff ]] ||
    fail "the demo ($run) left client.ini unconverted"
done
# The same run, but for where its example scripts lie.
diff <(sed "s|$examples|EXAMPLES|g" "$work/demo-beside") \
  <(sed "s|$work/copy|EXAMPLES|g" "$work/demo-path") ||
  fail "the demo printed other things with the programs on PATH than beside it"
# Run again over its own directory: emptied and built anew; over someone else's: refused.
(cd "$work/run/beside" && PATH=/usr/bin:/bin bash "$examples/demo.sh") >"$work/demo-again" 2>&1 ||
  fail "the installed demo did not run a second time over its own directory"
cmp -s "$work/demo-beside" "$work/demo-again" || fail "the demo's second run printed other things"
mkdir "$work/run/mine" && : >"$work/run/mine/keep.ini"
status=0
(cd "$work/run" && PATH=/usr/bin:/bin bash "$examples/demo.sh" mine) >/dev/null 2>&1 || status=$?
[[ $status -eq 1 && -f $work/run/mine/keep.ini ]] ||
  fail "the demo took over a directory it did not make (status $status)"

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
