#!/usr/bin/env bash
# Every name the project builds is in namespace profkit: no library of the build tree
# defines a global symbol outside it (the programs' only global is main, in their own
# main.cpp, which is in no library). Weak instantiations of the standard library's templates
# are not ours and are not looked at, nor the symbols a sanitizer or the fuzzer's coverage
# adds beside ours (__odr_asan.*, __sancov_*, ...).
#
#   symbols_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: symbols_test.sh BUILD_DIR}
command -v nm >/dev/null || { echo "skipped: no nm"; exit 0; }
found=0
failed=0
while IFS= read -r -d '' lib; do
  found=$((found + 1))
  # Strong definitions (text, data, bss, read-only, common), demangled.
  stray=$(nm -C --defined-only --extern-only "$lib" 2>/dev/null | grep -E ' [TDBRC] ' |
    sed -E 's/^[0-9a-f]* [A-Za-z] //' |
    grep -vE '^(profkit::|(typeinfo|typeinfo name|vtable|VTT|guard variable|construction vtable|TLS init function|TLS wrapper function) for profkit::)' |
    grep -vE '^__(odr_asan|asan|tsan|ubsan|sancov|llvm)' |
    sort -u || true)
  if [[ -n $stray ]]; then
    echo "FAIL: ${lib#"$build"/} defines names outside namespace profkit:"
    echo "$stray" | head -20 | sed 's/^/  /'
    failed=1
  fi
done < <(find "$build" -name 'lib*.a' -not -path '*/CMakeFiles/*' -print0)
[[ $found -gt 0 ]] || { echo "FAIL: no library found under $build"; exit 1; }
[[ $failed -eq 0 ]] || exit 1
echo "ok: $found libraries, every global name in namespace profkit"
