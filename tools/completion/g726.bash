# bash completion for g726enc and g726dec: options, the values of --rate,
# --bits, --packing and the other options that take a word, and file names.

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
        --mix)
            mapfile -t COMPREPLY < <(compgen -W "library standard" -- "$cur")
            return
            ;;
        --container)
            mapfile -t COMPREPLY < <(compgen -W "raw wav au" -- "$cur")
            return
            ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W "pcm16 alaw ulaw" -- "$cur")
            return
            ;;
        --raw-format)
            mapfile -t COMPREPLY < <(compgen -W "s16le s16be u8 alaw ulaw" -- "$cur")
            return
            ;;
        --raw-rate)
            mapfile -t COMPREPLY < <(compgen -W "8000 11025 16000 22050 32000 44100 48000" -- "$cur")
            return
            ;;
        --raw-channels)
            mapfile -t COMPREPLY < <(compgen -W "1 2" -- "$cur")
            return
            ;;
        -p | --packing)
            mapfile -t COMPREPLY < <(compgen -W "msb lsb aal2 rfc3551 $auto" -- "$cur")
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        local options="-h --help -V --version -r --rate -b --bits -p --packing --raw -q --quiet"
        options+=" -o --output -f --force -n --no-clobber --mix"
        if [[ -n $auto ]]; then
            options+=" --detect --skip-bits --format"
        else
            options+=" --report --container --raw-format --raw-rate --raw-channels"
        fi
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
}

complete -F _g726 g726enc g726dec
