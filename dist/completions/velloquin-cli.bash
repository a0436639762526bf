# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for velloquin-cli: commands, the options of each, settings
# keys, and file names where a file is expected.

_velloquin_cli() {
    local current=${COMP_WORDS[COMP_CWORD]}
    local previous=${COMP_WORDS[COMP_CWORD-1]}
    local commands="encrypt-file decrypt-file encrypt-text decrypt-text hide extract settings"
    local command="" word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case $word in
            -*) ;;
            *) command=$word; break ;;
        esac
    done

    case $previous in
        --password-file|--key-file|--special-file|--decrypt-password-file)
            COMPREPLY=($(compgen -f -- "$current"))
            return
            ;;
    esac

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$current"))
        return
    fi

    local options="--password-file --key-file --help"
    case $command in
        encrypt-file) options="$options --protected --quiet --progress" ;;
        decrypt-file) options="$options --protected --compatible --quiet --progress" ;;
        encrypt-text | decrypt-text) options="$options --protected" ;;
        hide) options="$options --protected --special-file --quiet --progress" ;;
        extract) options="$options --protected --special-file --decrypt-password-file --quiet --progress" ;;
        settings)
            if [[ $previous == settings ]]; then
                COMPREPLY=($(compgen -W "get set list" -- "$current"))
            elif [[ $previous == get || $previous == set ]]; then
                COMPREPLY=($(compgen -W "ep dp pp ck cboFontFace cboFontColor seFontSz wd ht EncryptionFormat" -- "$current"))
            fi
            return
            ;;
    esac
    if [[ $current == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$current"))
    else
        COMPREPLY=($(compgen -f -- "$current"))
    fi
}

complete -o filenames -F _velloquin_cli velloquin-cli
