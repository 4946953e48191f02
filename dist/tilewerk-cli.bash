# bash completion for tilewerk-cli: the commands, the modes of import-tile, the options of the
# exports of tiles and of the tile sheet commands, the palette clean-up and the two commands that
# give a tile a palette, the directions of flip-tile and rotate-tile, and file names wherever a
# command takes a file.

_tilewerk_cli() {
  local cur prev words cword
  _init_completion || return

  local commands="sample info export-tile export-palette export-all set-palette set-colour own-palette
    flip-tile rotate-tile copy-tile swap-tiles import-palette import-tile export-sheet import-sheet multi-import tidy-palettes
    convert help"

  if [[ $cword -eq 1 ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  local command=${words[1]}
  # The argument's place after the command, counted from 1.
  local place=$((cword - 1))
  case $command in
    help)
      [[ $place -eq 1 ]] && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
      return
      ;;
    export-all)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--indexed" -- "$cur"))
        return
      fi
      if [[ $place -eq 1 ]]; then _filedir sty; else _filedir -d; fi
      return
      ;;
    export-tile)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--indexed" -- "$cur"))
        return
      fi
      ;;
    import-tile)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--force" -- "$cur"))
        return
      fi
      if [[ $place -eq 4 ]]; then
        COMPREPLY=($(compgen -W "new existing best remap" -- "$cur"))
        return
      fi
      ;;
    set-palette)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--force" -- "$cur"))
        return
      fi
      ;;
    export-sheet)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--columns" -- "$cur"))
        return
      fi
      [[ $prev == --columns ]] && return
      ;;
    import-sheet)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--mode --dry-run --without-record --record" -- "$cur"))
        return
      fi
      if [[ $prev == --mode ]]; then
        COMPREPLY=($(compgen -W "best mixed" -- "$cur"))
        return
      fi
      if [[ $prev == --record ]]; then
        _filedir tilewerk
        return
      fi
      ;;
    flip-tile)
      [[ $place -eq 3 ]] && COMPREPLY=($(compgen -W "horizontal vertical" -- "$cur"))
      [[ $place -eq 1 ]] && _filedir sty
      return
      ;;
    rotate-tile)
      [[ $place -eq 3 ]] && COMPREPLY=($(compgen -W "90 180 270" -- "$cur"))
      [[ $place -eq 1 ]] && _filedir sty
      return
      ;;
    copy-tile)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--with-palette" -- "$cur"))
        return
      fi
      ;;
    tidy-palettes)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--dry-run" -- "$cur"))
        return
      fi
      ;;
    multi-import)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--targets" -- "$cur"))
        return
      fi
      [[ $prev == --targets ]] && return
      ;;
    sample | info | export-palette | import-palette | swap-tiles | set-colour | own-palette | convert) ;;
    *) return ;;
  esac

  # Numbers (tiles, palettes) are not completed; the style file comes first.
  case $command:$place in
    convert:*) _filedir ;;
    *:1) _filedir sty ;;
    export-tile:3 | export-palette:3 | import-palette:3 | import-tile:3 | multi-import:*) _filedir ;;
    export-sheet:* | import-sheet:*) _filedir ;;
  esac
}
complete -F _tilewerk_cli tilewerk-cli
