# bash completion for profkit's programs: profgen, prfdown, prftool, dpysetup, prflift.
#
# Installed once per program name (bash-completion loads a command's completion from a file
# of that name); sourcing it defines the completion of all five. Needs bash 4.3 or later
# and nothing else: the bash-completion package is not required.
#
#   prftool   the subcommands, each one's options (a directory after -r), profile files for FILE and scripts for
#             lint; application and key names for get, set, delete and dump (application
#             names for list) from `prftool list FILE [APP] -0` (each name as stored,
#             ended by a NUL), and files where that subcommand is not there or fails
#   profgen   profile and script files, the switch -V
#   prfdown   a profile file
#   dpysetup  the options /h /D: /C: /Q:, the known drivers after /D:, files after /C: and
#             /Q:
#   prflift   drive letters for PREVIOUS and NEW, a directory for CLIENTDIR

# Fills COMPREPLY with the files (and directories) starting with $1, one entry per name
# even when it holds blanks; directories get their slash and names their quoting.
_profkit_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_profkit_dirs() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -d -- "$1")
}

# The words of $2.. that start with $1, in COMPREPLY, one per word.
_profkit_words() {
  local cur="$1" w
  shift
  COMPREPLY=()
  for w in "$@"; do
    [[ $w == "$cur"* ]] && COMPREPLY+=("$w")
  done
}

# A word as the program will see it: a leading ~/ expanded, one level of quotes and
# backslashes removed (enough for the names completion passes on; no other expansion).
_profkit_dequote() {
  local w="$1" out="" quote="" c i
  [[ $w == "~/"* ]] && w="$HOME/${w#\~/}"
  # One level of the shell's quoting: '...' literal, "..." with \ before \ " $ `, and a
  # backslash outside quotes standing for the character after it.
  for ((i = 0; i < ${#w}; i++)); do
    c="${w:i:1}"
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=""; else out+="$c"; fi
    elif [[ $c == '\' && ( -z $quote || ${w:i+1:1} == [\"\\\$\`] ) ]]; then
      i=$((i + 1))
      out+="${w:i:1}"
    elif [[ $c == '"' ]]; then
      if [[ -z $quote ]]; then quote='"'; else quote=""; fi
    elif [[ $c == "'" && -z $quote ]]; then
      quote="'"
    else
      out+="$c"
    fi
  done
  printf '%s' "$out"
}

# Names from `prftool list FILE [APP] -0` starting with $1 into COMPREPLY, quoted for the
# command line; false (COMPREPLY untouched) when the listing cannot be had. The names come
# NUL-separated, as stored, so that any byte in them completes as it is; the listing's exit
# status follows its last NUL.
_profkit_prftool_names() {
  local prog="$1" cur="$2" file="$3" app="${4-}" name names=() status
  local args=(list "$(_profkit_dequote "$file")")
  [[ $# -ge 4 ]] && args+=("$(_profkit_dequote "$app")")
  args+=(-0)
  {
    while IFS= read -r -d '' name; do names+=("$name"); done
    status="$name"
  } < <("$prog" "${args[@]}" 2>/dev/null; printf '%d' "$?")
  [[ $status == 0 ]] || return 1
  COMPREPLY=()
  for name in "${names[@]}"; do
    [[ -n $name && $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
  done
  return 0
}

_profkit_prftool() {
  local cur="${COMP_WORDS[COMP_CWORD]}"
  local prog
  prog="$(_profkit_dequote "${COMP_WORDS[0]}")"
  local subcommands=(dump info check get set delete apply repair compact programs map export diff list load lint convert lift merge help)
  if [[ $COMP_CWORD -eq 1 ]]; then
    _profkit_words "$cur" "${subcommands[@]}" --help
    return
  fi
  local sub="${COMP_WORDS[1]}"
  # The positional arguments before the cursor (options are taken anywhere before "--").
  local positional=() ended=0 i w
  # After --encoding, its code page.
  if [[ $COMP_CWORD -ge 3 && ${COMP_WORDS[COMP_CWORD - 1]} == --encoding ]]; then
    _profkit_words "$cur" 437 850 1252 host
    return
  fi
  for ((i = 2; i < COMP_CWORD; i++)); do
    w="${COMP_WORDS[i]}"
    if [[ $ended -eq 0 && $w == "--" ]]; then
      ended=1
    elif [[ $ended -eq 0 && ($w == -r || $w == --name || $w == --jobs || $w == --app || $w == --encoding) ]]; then
      i=$((i + 1)) # the option's value is no positional argument
    elif [[ $ended -eq 0 && ($w == --* || ($sub == list && $w == -0)) ]]; then
      :
    else
      positional+=("$w")
    fi
  done
  local n=${#positional[@]}
  if [[ $ended -eq 0 && $cur == -* ]]; then
    local options=(--help)
    local fleet=(-r --name --jobs) copy=(--dry-run --backup)
    case $sub in
      dump) options+=(--json "${fleet[@]}" --encoding --escaped --salvage) ;;
      check) options+=(--json "${fleet[@]}") ;;
      info | programs) options+=(--json) ;;
      list) options+=(-0 --encoding --escaped) ;;
      lint) options+=(--update) ;;
      map) options+=(--json --svg) ;;
      get) options+=(--hex --json "${fleet[@]}" --encoding --escaped) ;;
      set) options+=(--hex --json "${fleet[@]}" "${copy[@]}" --no-create --encoding --escaped) ;;
      delete) options+=(--json "${fleet[@]}" "${copy[@]}" --encoding --escaped) ;;
      compact) options+=(--json "${fleet[@]}" "${copy[@]}") ;;
      apply) options+=(--atomic --json "${fleet[@]}" "${copy[@]}" --no-create --encoding) ;;
      load) options+=("${copy[@]}" --no-create --encoding) ;;
      repair) options+=(-o --dry-run) ;;
      export) options+=(--ops --rc --group --json "${fleet[@]}" --encoding) ;;
      diff) options+=(--json --ops --bytes --app --no-delete "${fleet[@]}" --encoding) ;;
      convert) options+=(--json "${fleet[@]}" "${copy[@]}") ;;
      lift) options+=(--json --jobs --dry-run) ;;
      merge) options+=(-o --in-place --dry-run) ;;
    esac
    _profkit_words "$cur" "${options[@]}"
    return
  fi
  case ${COMP_WORDS[COMP_CWORD - 1]} in
    -r)
      _profkit_dirs "$cur"
      return
      ;;
    --name | --jobs | --app)
      COMPREPLY=()
      return
      ;;
  esac
  case $sub in
    help)
      [[ $n -eq 0 ]] && _profkit_words "$cur" "${subcommands[@]}"
      ;;
    check | programs | export | lint)
      [[ $n -eq 0 ]] && _profkit_files "$cur"
      ;;
    map | info)
      _profkit_files "$cur"
      ;;
    list)
      if [[ $n -eq 0 ]]; then
        _profkit_files "$cur"
      elif [[ $n -eq 1 ]]; then
        _profkit_prftool_names "$prog" "$cur" "${positional[0]}" || _profkit_files "$cur"
      fi
      ;;
    apply | diff | load)
      [[ $n -le 1 ]] && _profkit_files "$cur"
      ;;
    repair | compact | convert | merge)
      _profkit_files "$cur"
      ;;
    lift)
      if [[ $n -le 1 ]]; then
        _profkit_words "$cur" {A..Z}
      else
        _profkit_dirs "$cur"
      fi
      ;;
    get | set | delete | dump)
      if [[ $n -eq 0 ]]; then
        _profkit_files "$cur"
      elif [[ $n -eq 1 ]]; then
        _profkit_prftool_names "$prog" "$cur" "${positional[0]}" || _profkit_files "$cur"
      elif [[ $n -eq 2 ]]; then
        _profkit_prftool_names "$prog" "$cur" "${positional[0]}" "${positional[1]}" ||
          _profkit_files "$cur"
      fi
      ;;
  esac
}

_profkit_profgen() {
  local cur="${COMP_WORDS[COMP_CWORD]}"
  if [[ $COMP_CWORD -ge 3 && $cur == -* ]]; then
    _profkit_words "$cur" -V
    return
  fi
  [[ $COMP_CWORD -le 4 ]] && _profkit_files "$cur"
}

_profkit_prfdown() {
  [[ $COMP_CWORD -eq 1 ]] && _profkit_files "${COMP_WORDS[COMP_CWORD]}"
}

_profkit_prflift() {
  local cur="${COMP_WORDS[COMP_CWORD]}"
  case $COMP_CWORD in
    1 | 2) _profkit_words "$cur" {A..Z} ;;
    3) _profkit_dirs "$cur" ;;
  esac
}

# dpysetup's options carry their value after a colon, and bash breaks words at a colon
# (COMP_WORDBREAKS), so "/C:dir/f" arrives as "/C", ":", "dir/f". The option and the value
# are put together again from the line up to the cursor; the candidates are whole
# "/C:..." words, and when bash breaks at colons the part up to the colon is taken off
# again, since bash replaces only the part after it.
_profkit_dpysetup() {
  local line="${COMP_LINE:0:COMP_POINT}"
  local cur="${line##*[[:blank:]]}"
  local option="" value
  case $cur in
    [/-][dDcCqQ]:*) option="${cur:0:3}" value="${cur:3}" ;;
    [/-][dDcCqQ]?*) option="${cur:0:2}" value="${cur:2}" ;;
  esac
  COMPREPLY=()
  local candidates=() c
  case ${option:1:1} in
    d | D)
      for c in KOLDRV32 MERDRV32 PELDRVA koldrv32 merdrv32 peldrva; do
        [[ $c == "$value"* ]] && candidates+=("$option$c")
      done
      ;;
    c | C | q | Q)
      while IFS= read -r c; do
        [[ -d $c ]] && c+=/ && compopt -o nospace 2>/dev/null
        candidates+=("$option$c")
      done < <(compgen -f -- "$value")
      ;;
    *)
      for c in /h /D: /C: /Q:; do
        [[ $c == "$cur"* ]] && candidates+=("$c")
      done
      [[ ${#candidates[@]} -gt 0 ]] && compopt -o nospace 2>/dev/null
      ;;
  esac
  local strip=""
  [[ $COMP_WORDBREAKS == *:* && $cur == *:* ]] && strip="${cur%"${cur##*:}"}"
  for c in "${candidates[@]}"; do
    COMPREPLY+=("${c#"$strip"}")
  done
}

complete -F _profkit_prftool prftool
complete -F _profkit_profgen profgen
complete -F _profkit_prfdown prfdown
complete -F _profkit_prflift prflift
complete -F _profkit_dpysetup dpysetup
