#!/usr/bin/env bash
# The tools' manual pages and bash completion, as installed under PREFIX:
# present where man and bash-completion look, and the completion offering
# options, option values and file names.
#   install_extras_test.sh PREFIX
set -euo pipefail
prefix=$1
for tool in g726enc g726dec; do
  page="$prefix/share/man/man1/$tool.1"
  test -s "$page" || { echo "missing $page" >&2; exit 1; }
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES; do
    grep -q "^\.SH \"\?$section" "$page" || { echo "$page: no $section section" >&2; exit 1; }
  done
  if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
  fi
  test -s "$prefix/share/bash-completion/completions/$tool" || { echo "no completion for $tool" >&2; exit 1; }
done

# shellcheck source=/dev/null
source "$prefix/share/bash-completion/completions/g726dec"
complete_words() {  # the words of a command line, the last one being completed
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _g726 "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  echo "${COMPREPLY[*]}"
}
expect() {  # expected-reply words...
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || { echo "completing '$*': got '$got', want '$want'" >&2; exit 1; }
}
expect "16 24 32 40 auto" g726dec --rate ""
expect "16 24 32 40" g726enc -r ""
expect "2 3 4 5" g726enc --bits ""
expect "lsb" g726enc -p l
expect "msb lsb aal2 rfc3551 auto" g726dec --packing ""
expect "--rate --raw --report --raw-format --raw-rate --raw-channels" g726enc --r
expect "--container" g726enc --c
expect "pcm16 alaw ulaw" g726dec --format ""
expect "library standard" g726dec --mix ""
expect "wav" g726enc --container w
expect "--detect" g726dec --d
expect "--skip-bits" g726dec --s
cd "$(mktemp -d)"
touch voice.wav voice.g726
expect "voice.g726 voice.wav" g726enc voice
rm -f voice.wav voice.g726
echo "manual pages and completion installed"
