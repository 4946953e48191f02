# bash completion for tilewerk-cli: the commands, their options, the modes of import-tile and
# import-sheet, and file names wherever a command takes a file.

_tilewerk_cli() {
  local cur prev words cword
  _init_completion || return

  local commands="sample info export-tile export-palette export-all export-sheet set-palette
    import-palette import-tile import-sheet multi-import convert help"

  if [[ $cword -eq 1 ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  local command=${words[1]}
  # The options of the command, and the values of those that take a fixed set.
  local options=""
  case $command in
    export-sheet) options="--columns" ;;
    import-sheet) options="--mode" ;;
    multi-import) options="--targets" ;;
  esac
  case $prev in
    --mode)
      COMPREPLY=($(compgen -W "best mixed" -- "$cur"))
      return
      ;;
    --columns | --targets) return ;;
  esac
  if [[ -n $options && $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  # The argument's place after the command, counted from 1, options and their values left out.
  local place=0 i
  for ((i = 2; i <= cword; i++)); do
    if [[ ${words[i]} == --* ]]; then
      [[ ${words[i]} != *=* ]] && ((i++))
      continue
    fi
    ((place++))
  done
  case $command in
    help)
      [[ $place -eq 1 ]] && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
      return
      ;;
    export-all)
      if [[ $place -eq 1 ]]; then _filedir sty; else _filedir -d; fi
      return
      ;;
    import-tile)
      if [[ $place -eq 4 ]]; then
        COMPREPLY=($(compgen -W "new existing best remap" -- "$cur"))
        return
      fi
      ;;
    sample | info | export-tile | export-palette | export-sheet | set-palette | import-palette | import-sheet | \
      multi-import | convert) ;;
    *) return ;;
  esac

  # Numbers (tiles, palettes) are not completed; the style file comes first.
  case $command:$place in
    convert:*) _filedir ;;
    *:1) _filedir sty ;;
    export-tile:3 | export-palette:3 | import-palette:3 | import-tile:3 | export-sheet:2 | import-sheet:2 | \
      multi-import:*) _filedir ;;
  esac
}
complete -F _tilewerk_cli tilewerk-cli
