#!/usr/bin/env bash
# Drives the bash completion in a real interactive bash: the completion file is sourced
# there, and for each case the words of a command line (as bash splits them: a colon is a
# word of its own) are handed to the function `complete -p` names for the command, with
# COMP_WORDS, COMP_CWORD, COMP_LINE and COMP_POINT set as bash sets them on TAB. The
# candidates left in COMPREPLY must be exactly the expected ones.
#
# Usage: completion_test.sh COMPLETION_FILE PRFTOOL
set -euo pipefail
completion="$1"
prftool="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The directory the cases complete in: a profile made by the real prftool, other files, a
# directory.
mkdir -p "$work/t/client/ZEL" "$work/t/sub" "$work/bin"
cd "$work/t"
"$prftool" set desk.ini Desktop Wallpaper 'C:\ZEL\BLUE.BMP'
"$prftool" set desk.ini 'Screen Colors' Window '255 255 255'
# Names a one-a-line, escaped listing would mangle.
"$prftool" set sub/odd.ini 'A\B' 'two words' x
: >notes.txt
# A stand-in prftool whose list -0 answers as the completion expects (each name ended by a
# NUL: the applications, or the keys of the application named), and one whose list always
# fails: its names are then not completed, files are.
mkdir "$work/stub"
cat >"$work/stub/prftool" <<'STUB'
#!/bin/sh
[ "$1" = list ] && [ "$2" = desk.ini ] || exit 2
if [ $# -eq 3 ] && [ "$3" = -0 ]; then printf 'Desktop\000Screen Colors\000Screen_Fonts\000'; exit 0; fi
[ "$3" = Desktop ] && [ "$4" = -0 ] && { printf 'Wallpaper\000Window\000'; exit 0; }
exit 1
STUB
chmod +x "$work/stub/prftool"
stub="$work/stub/prftool"
mkdir "$work/nolist"
printf '#!/bin/sh\nexit 2\n' >"$work/nolist/prftool"
chmod +x "$work/nolist/prftool"

cat >"$work/probe.bash" <<'PROBE'
source "$COMPLETION"
failures=0
# expect CANDIDATES WORD...: CANDIDATES sorted and joined by |; the last word is the one
# being completed, the first the command (its base name selects the completion).
expect() {
  local expected="$1"
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=""
  local w prev=""
  for w in "${COMP_WORDS[@]}"; do
    if [[ -z $COMP_LINE ]]; then
      COMP_LINE="$w"
    elif [[ $w == : || $prev == : ]]; then
      COMP_LINE+="$w"  # bash's word break: no blank around the colon
    else
      COMP_LINE+=" $w"
    fi
    prev="$w"
  done
  COMP_POINT=${#COMP_LINE}
  local command registration function got
  command="$(basename "$1")"
  registration="$(complete -p "$command")" || {
    echo "FAIL: no completion for $command"
    failures=$((failures + 1))
    return
  }
  function="$(sed -n 's/.*-F \([^ ]*\).*/\1/p' <<<"$registration")"
  COMPREPLY=()
  "$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  got="$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|')"
  if [[ $got != "$expected" ]]; then
    echo "FAIL: [$COMP_LINE<TAB>] gave [$got], expected [$expected]"
    failures=$((failures + 1))
  fi
}

# prftool: subcommands, options per subcommand, files, names through list.
expect 'delete|diff|dump' prftool d
expect '--app|--bytes|--encoding|--help|--jobs|--json|--name|--no-delete|--ops' prftool diff --
expect '--encoding|--group|--help|--jobs|--json|--name|--ops|--rc' prftool export --
expect '--encoding|--escaped|--help|--jobs|--json|--name|--salvage' prftool dump --
expect '--encoding|--escaped|--help|--hex|--jobs|--json|--name' prftool get desk.ini Desktop Wallpaper --
expect '--jobs|--json' prftool check --j
expect '--help|--update' prftool lint x.rc --
expect 'notes.txt' prftool lint no
expect '--encoding|--escaped|--help|-0' prftool list desk.ini -
# The code pages after --encoding, which is no positional argument.
expect '1252|437|850|host' prftool dump desk.ini --encoding ''
expect '1252' prftool get desk.ini --encoding 1
expect 'desk.ini' prftool dump de
expect 'desk.ini' prftool info notes.txt de
expect '--help|--json' prftool info desk.ini --
expect 'client|desk.ini|notes.txt|sub' prftool check ''
expect 'dump' prftool help du
expect 'Desktop|Screen\ Colors|Screen_Fonts' "$STUB" get desk.ini ''
expect 'Screen\ Colors|Screen_Fonts' "$STUB" set desk.ini Screen
expect 'Wallpaper|Window' "$STUB" delete desk.ini Desktop W
expect 'Wallpaper' "$STUB" get --hex desk.ini Desktop Wa
# A listing that fails (no such application here) falls back to files.
expect 'client|desk.ini|notes.txt|sub' "$STUB" get desk.ini Nowhere ''
expect '' "$STUB" set desk.ini Desktop Wallpaper ''
expect 'desk.ini' "$NOLIST" get desk.ini de
# The real prftool's list.
expect 'Desktop|Screen\ Colors' "$PRFTOOL" get desk.ini ''
expect 'Screen\ Colors' "$PRFTOOL" list desk.ini S
expect 'Wallpaper' "$PRFTOOL" delete desk.ini Desktop W
expect 'Window' "$PRFTOOL" set desk.ini 'Screen Colors' ''
expect '' "$PRFTOOL" list desk.ini Desktop ''
expect 'Desktop' "$PRFTOOL" list desk.ini -0 D
expect 'Wallpaper' "$PRFTOOL" dump desk.ini Desktop W
expect 'Wallpaper' "$PRFTOOL" get --encoding 850 desk.ini Desktop W
expect 'A\\B' "$PRFTOOL" get sub/odd.ini A
expect 'two\ words' "$PRFTOOL" dump sub/odd.ini 'A\\B' t
expect 'desk.ini' "$PRFTOOL" diff notes.txt de
expect 'lift|lint|list|load' prftool l
expect 'notes.txt' prftool load desk.ini no
expect 'notes.txt' prftool apply desk.ini no
expect '--atomic' prftool apply --a
expect 'notes.txt' prftool apply --atomic desk.ini no
expect 'compact|convert' prftool co
expect '--help|--json' prftool programs --
expect '--help|--json|--svg' prftool map desk.ini --
expect '--dry-run|--help|-o' prftool repair desk.ini -
expect 'desk.ini' prftool repair desk.ini -o de
# profgen, prfdown: files, the switch.
expect '-V' profgen desk.ini notes.txt -
expect 'desk.ini' prfdown de
expect '' prfdown desk.ini ''
# prflift: drive letters, then a directory.
expect 'D' prflift D
expect 'client' prflift C D cl
# dpysetup: the options, the drivers after /D:, files after /C: and /Q:.
expect '/C:|/D:|/Q:|/h' dpysetup ''
expect '/D:' dpysetup /D
expect 'MERDRV32' dpysetup /D : M
expect 'merdrv32' dpysetup /D : mer
expect 'desk.ini' dpysetup /D : merdrv32 /C : de
expect 'sub/' dpysetup /Q : su
echo "failures: $failures"
PROBE

COMPLETION="$completion" STUB="$stub" NOLIST="$work/nolist/prftool" PRFTOOL="$prftool" HOME="$work" \
  bash --norc --noprofile -i "$work/probe.bash" </dev/null >"$work/out" 2>&1 || true
# bash -i without a terminal says it has no job control; the rest is the probe's.
grep -v -e 'terminal process group' -e 'no job control' "$work/out" || true
grep -qx 'failures: 0' "$work/out"
