#!/usr/bin/env bash
# Renders every man page in docs/ and fails on anything a reader would trip over: a warning
# from groff (-ww: every warning, with the PostScript device, which also checks fonts), a
# warning from man -l (man-db's own rendering for the terminal, when man is installed), a
# synopsis line that runs into the next one (the program's name twice on one line, or a
# line that does not start with it), a form of the program's --help usage that the
# synopsis lacks, and a SEE ALSO that leaves out one of the other pages.
#
# Usage: man_pages_test.sh DOCS_DIR BIN_DIR
set -euo pipefail
docs="$1"
bin="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

command -v groff >/dev/null || { echo "FAIL: groff is not installed (groff-base)" >&2; exit 1; }
pages=("$docs"/*.1)
[[ ${#pages[@]} -ge 5 ]] || { echo "FAIL: only ${#pages[@]} man pages in $docs" >&2; exit 1; }
names=()
for page in "${pages[@]}"; do names+=("$(basename "$page" .1)"); done

export LC_ALL=C
for page in "${pages[@]}"; do
  name="$(basename "$page" .1)"
  groff -man -ww -z "$page" 2>"$work/groff" || fail "$name.1: groff failed"
  [[ ! -s $work/groff ]] || fail "$name.1: groff -man -ww warns: $(cat "$work/groff")"
  if command -v man >/dev/null; then
    MANWIDTH=80 man --warnings=w -l "$page" >"$work/man" 2>"$work/man-err" ||
      fail "$name.1: man -l failed"
    [[ ! -s $work/man-err ]] || fail "$name.1: man -l warns: $(cat "$work/man-err")"
    [[ $(wc -l <"$work/man") -gt 20 ]] || fail "$name.1: man -l rendered next to nothing"
  fi

  # Wide enough that no synopsis line wraps: each is then one command line of its own.
  groff -man -Tascii -rLL=250n -P-cbou "$page" 2>/dev/null >"$work/text"
  sed -n '/^SYNOPSIS$/,/^[A-Z]/{/^SYNOPSIS$/d;/^[A-Z]/d;/^ *$/d;p}' "$work/text" \
    >"$work/synopsis"
  [[ -s $work/synopsis ]] || fail "$name.1: no SYNOPSIS lines"
  while IFS= read -r line; do
    words=($line)
    [[ ${words[0]} == "$name" ]] || fail "$name.1: a synopsis line does not start with $name: $line"
    count=0
    for w in "${words[@]}"; do [[ $w == "$name" ]] && count=$((count + 1)); done
    [[ $count -eq 1 ]] || fail "$name.1: two synopsis lines run together: $line"
  done <"$work/synopsis"

  # Each form the usage of --help gives ("usage: FORM", then one FORM a line, indented, up
  # to the first blank line) is a line of the synopsis. prftool's usage is one line for all
  # its subcommands, which the synopsis gives one a line: compared where the subcommands
  # are held, not here.
  if [[ $name != prftool ]]; then
    [[ -x $bin/$name ]] || fail "$name.1: no program $bin/$name"
    "$bin/$name" --help >"$work/help"
    awk 'NR == 1 && sub(/^usage: /, "") { print; next }
         NR > 1 && /^ +[^ ]/ { sub(/^ +/, ""); print; next }
         { exit }' "$work/help" >"$work/usage"
    [[ -s $work/usage ]] || fail "$name.1: $name --help gives no usage line"
    while IFS= read -r form; do
      grep -qxF "       $form" "$work/synopsis" ||
        fail "$name.1: the synopsis lacks the usage form of --help: $form"
    done <"$work/usage"
  fi

  sed -n '/^SEE ALSO$/,/^[A-Z]/p' "$work/text" | tr -s ' \n' ' ' >"$work/see-also"
  for other in "${names[@]}"; do
    [[ $other == "$name" ]] && continue
    grep -q "$other(1)" "$work/see-also" || fail "$name.1: SEE ALSO does not name $other(1)"
  done
  ! grep -q "$name(1)" "$work/see-also" || fail "$name.1: SEE ALSO names the page itself"
done

[[ $failures -eq 0 ]] || exit 1
echo "${#pages[@]} man pages render without warnings"
