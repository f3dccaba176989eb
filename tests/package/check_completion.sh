#!/usr/bin/env bash
# check_completion.sh COMPLETION ORVEX_CLI: the shell completion offers every command, and each
# option it offers for a command is one orvex-cli takes for that command.
set -uo pipefail
completion=$1
cli=$(realpath "$2")
source /usr/share/bash-completion/bash_completion || exit 1
source "$completion" || exit 1

complete_words() { # the words of a command line, the last being completed
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _orvex_cli orvex-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

status=0
commands=$(complete_words orvex-cli "" | grep -v '^-')
for wanted in info curve simulate resave raw-csv section gates sounding invert report forward; do
    if ! grep -qx "$wanted" <<<"$commands"; then
        echo "the completion does not offer the command $wanted" >&2
        status=1
    fi
done
[ "$(complete_words orvex-cli --v)" = "--version" ] || { echo "no --version" >&2; status=1; }
[ "$(complete_words orvex-cli section r)" = "roof-floor" ] || { echo "no section kind" >&2; status=1; }

flags="--all-lines --cache --fan --render --scramble --single --help"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for command in $commands; do
    options=$(complete_words orvex-cli "$command" -)
    if [ "$command" != info ] && [ -z "$options" ]; then
        echo "no options offered for $command" >&2
        status=1
    fi
    for option in $options; do
        words=("$command")
        [ "$command" = section ] && words+=(roof-floor)
        words+=("$option")
        if ! grep -qw -- "$option" <<<"$flags"; then
            words+=(1)
        fi
        err=$(cd "$work" && "$cli" "${words[@]}" 2>&1 >/dev/null)
        ran=$?
        if [ $ran -gt 2 ]; then
            echo "orvex-cli ${words[*]} ended with $ran: $err" >&2
            status=1
        elif grep -q "unknown option\|unknown command" <<<"$err"; then
            echo "orvex-cli $command does not take $option, which the completion offers: $(head -1 <<<"$err")" >&2
            status=1
        fi
    done
done
exit $status
