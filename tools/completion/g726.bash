# bash completion for g726enc and g726dec: options, the values of --rate,
# --bits and --packing, and file names.

_g726() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local auto=
    [[ $1 == g726dec || ${1##*/} == g726dec ]] && auto=auto

    case $prev in
        -r | --rate)
            mapfile -t COMPREPLY < <(compgen -W "16 24 32 40 $auto" -- "$cur")
            return
            ;;
        -b | --bits)
            mapfile -t COMPREPLY < <(compgen -W "2 3 4 5 $auto" -- "$cur")
            return
            ;;
        --skip-bits)
            mapfile -t COMPREPLY < <(compgen -W "0 1 2 3 4" -- "$cur")
            return
            ;;
        -p | --packing)
            mapfile -t COMPREPLY < <(compgen -W "msb lsb aal2 rfc3551 $auto" -- "$cur")
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        local options="-h --help -V --version -r --rate -b --bits -p --packing --raw -q --quiet"
        options+=" -o --output -f --force -n --no-clobber"
        if [[ -n $auto ]]; then
            options+=" --detect --skip-bits"
        else
            options+=" --report"
        fi
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
}

complete -F _g726 g726enc g726dec
