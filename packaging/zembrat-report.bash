# Bash completion of zembrat-report. The options, their fixed words
# (hits|bytes, ...) and the report names are read from the program's own
# --help, which the option table and the report catalogue render, so this
# file never lists them itself.

# _zembrat_report_help CMD: the --help text of CMD (the command as typed).
_zembrat_report_help() {
    "$1" --help 2>/dev/null
}

_zembrat_report() {
    local cmd="$1" cur="${COMP_WORDS[COMP_CWORD]}" prev=""
    ((COMP_CWORD > 0)) && prev="${COMP_WORDS[COMP_CWORD - 1]}"
    COMPREPLY=()

    # Bash splits --name=value and R:ITEM at '=' and ':' (COMP_WORDBREAKS).
    if [[ $cur == "=" ]]; then
        cur=""
    elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        prev="${COMP_WORDS[COMP_CWORD - 2]}"
    fi
    # After "R:" comes the item's text, which only the log knows.
    if [[ $cur == ":" || $prev == ":" ]]; then
        return 0
    fi

    local help
    help="$(_zembrat_report_help "$cmd")" || return 0
    # Option lines start with two blanks and a dash: "  --top N   text".
    local line name argument
    local -a flags=() valued=()
    local -A argumentOf=()
    while IFS= read -r line; do
        [[ $line =~ ^\ \ (-h,\ )?(--[a-z-]+)(\ ([^ ]+))? ]] || continue
        name="${BASH_REMATCH[2]}"
        argument="${BASH_REMATCH[4]}"
        if [[ -n $argument ]]; then
            valued+=("$name")
            argumentOf[$name]="$argument"
        else
            flags+=("$name")
        fi
    done <<<"${help%%$'\nReports'*}"
    # Report lines: "   3 files    Web File Access ...".
    local -a reports=()
    while IFS= read -r line; do
        [[ $line =~ ^\ +[0-9]+\ ([a-z]+)\  ]] && reports+=("${BASH_REMATCH[1]}")
    done <<<"${help#*$'\nReports'}"

    # Preset lines under "Presets:": "  combined   %h %l ...".
    local -a presets=()
    while IFS= read -r line; do
        [[ $line =~ ^\ \ ([a-z_]+)\  ]] && presets+=("${BASH_REMATCH[1]}")
    done <<<"$(sed -n '/Presets:$/,/^$/p' <<<"$help")"

    argument=""
    [[ -n $prev ]] && argument="${argumentOf[$prev]-}"
    if [[ -n $argument ]]; then
        case "$argument" in
        R) COMPREPLY=($(compgen -W "${reports[*]}" -- "$cur")) ;;
        R:ITEM)
            COMPREPLY=($(compgen -W "${reports[*]/%/:}" -- "$cur"))
            compopt -o nospace 2>/dev/null
            ;;
        FORMAT) COMPREPLY=($(compgen -W "${presets[*]}" -- "$cur")) ;;
        *"|"*) COMPREPLY=($(compgen -W "${argument//|/ }" -- "$cur")) ;;
        PATH)
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            ;;
        DIR)
            COMPREPLY=($(compgen -d -- "$cur"))
            compopt -o filenames 2>/dev/null
            ;;
        esac
        return 0
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${flags[*]} ${valued[*]}" -- "$cur"))
        return 0
    fi
    # The log file.
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
    return 0
}

complete -F _zembrat_report zembrat-report
