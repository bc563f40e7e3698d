#!/usr/bin/env bash
# Builds the Debian package from a configured build tree into a temporary directory and
# checks it: the file name, the control fields (dependencies from dpkg-shlibdeps, section,
# description), the files it holds; installs it with dpkg into a scratch root (its own
# database, so the machine's is not touched), runs the installed prftool, removes it and
# checks that nothing of it is left. Then lintian, when installed, must report no error
# and no warning.
#
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "cpack failed"; }
arch="$(dpkg --print-architecture)"
deb="$work/out/profkit_${version}_${arch}.deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == profkit ]] || fail "Package is $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version is $(field Version)"
[[ $(field Section) == utils ]] || fail "Section is $(field Section)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is $(field Architecture)"
# shlibdeps: the C and C++ runtimes the programs link, with versions.
depends="$(field Depends)"
for lib in libc6 libstdc++6; do
  [[ $depends =~ (^|, )"$lib"\ \(\>=\ [0-9] ]] || fail "Depends lacks a versioned $lib: $depends"
done
[[ $(field Description | wc -l) -ge 3 ]] || fail "no extended description"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' | grep -v '/$' | LC_ALL=C sort >"$work/files"
for f in usr/bin/prftool usr/bin/prfdown usr/share/man/man1/prftool.1.gz \
  usr/share/doc/profkit/copyright usr/share/doc/profkit/changelog.gz; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done
! grep -v '^usr/' "$work/files" || fail "the package holds files outside usr/"

# Install and remove into a scratch root with its own, empty dpkg database.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg_root() {
  # The runtimes it depends on are the machine's, not recorded in the scratch database.
  dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
    --log=/dev/null "$@"
}
dpkg_root -i "$deb" >"$work/log" 2>&1 || { cat "$work/log"; fail "dpkg -i failed"; }
[[ $(dpkg_root -s profkit | sed -n 's/^Status: //p') == "install ok installed" ]] ||
  fail "dpkg does not list profkit as installed"
"$root/usr/bin/prftool" --help >"$work/help" 2>&1 || fail "the installed prftool --help failed"
grep -q 'prftool' "$work/help" || fail "the installed prftool --help printed no usage"
dpkg_root -r profkit >"$work/log" 2>&1 || { cat "$work/log"; fail "dpkg -r failed"; }
left="$(find "$root" -path "$root/var" -prune -o -type f -print)"
[[ -z $left ]] || fail "dpkg -r left files: $left"

if command -v lintian >/dev/null; then
  # Errors and warnings only; informational tags are listed in the packaging notes.
  lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
    { cat "$work/lintian"; fail "lintian reports errors or warnings"; }
  cat "$work/lintian"
else
  echo "lintian is not installed: not run"
fi
echo "package test passed"
