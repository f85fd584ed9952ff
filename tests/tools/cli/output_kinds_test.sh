#!/usr/bin/env bash
# Every kind of output the tools may be given, as a shell hands it over:
# devices (made with mknod in a scratch directory, never under /dev), FIFOs,
# process substitution, /dev/stdout and /dev/fd/N, symlinks, and existing
# files whose mode and owner must stay. Each case runs both tools and checks
# the bytes written, what became of the output's name, and that no
# temporary file is left.
#   output_kinds_test.sh G726ENC G726DEC VOICE.WAV
set -uo pipefail
enc=$1 dec=$2 wav=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Reference outputs, written to regular files.
"$enc" -q "$wav" "$root/ref.g726" || exit 1
"$dec" -q "$root/ref.g726" "$root/ref.wav" || exit 1
"$dec" -q --raw "$root/ref.g726" "$root/ref.raw" || exit 1

# The two tools as "name input reference": what they read and what they
# write to a regular file.
tools=("enc $wav $root/ref.g726" "dec $root/ref.g726 $root/ref.wav")
# Each run is bounded in time: a tool that replaced a FIFO would otherwise
# leave its reader waiting for ever.
program() { if [ "$1" = enc ]; then echo "timeout 60 $enc"; else echo "timeout 60 $dec"; fi; }

# Output written where it cannot seek: the encoder's stream is the same;
# the decoder's WAV has the header of a stream of unknown length.
check_streamed() {  # tool got reference what
  if [ "$1" = enc ]; then
    cmp -s "$2" "$3" || fail "$4: enc wrote other bytes"
  else
    [ "$(od -An -tx1 -j4 -N4 "$2" | tr -d ' ')" = ffffffff ] || fail "$4: dec RIFF size not ffffffff"
    [ "$(od -An -tx1 -j40 -N4 "$2" | tr -d ' ')" = ffffffff ] || fail "$4: dec data size not ffffffff"
    cmp -s <(tail -c +45 "$2") "$root/ref.raw" || fail "$4: dec wrote other samples"
  fi
}

no_leftovers() {  # dir what
  local left
  left=$(find "$1" -name '.*.??????' | head -1)
  [ -z "$left" ] || fail "$2: temporary file left: $left"
}

for entry in "${tools[@]}"; do
  read -r tool input ref <<<"$entry"
  read -r -a prog <<<"$(program "$tool")"
  d="$root/$tool"
  mkdir -p "$d"

  # Character devices: written in place, and stay devices.
  if [ "$(id -u)" -eq 0 ]; then
    mknod "$d/null" c 1 3 && mknod "$d/full" c 1 7
    "${prog[@]}" -q "$input" "$d/null" || fail "$tool to a null device: exit $?"
    [ -c "$d/null" ] || fail "$tool replaced the null device"
    err=$("${prog[@]}" -q "$input" "$d/full" 2>&1)
    rc=$?
    [ $rc -eq 1 ] || fail "$tool to a full device: exit $rc"
    [[ $err == *"No space left on device"* && $(wc -l <<<"$err") -eq 1 ]] ||
      fail "$tool to a full device said: $err"
    [ -c "$d/full" ] || fail "$tool replaced the full device"
    err=$("${prog[@]}" -q "$input" - 2>&1 >"$d/full")
    [ $? -eq 1 ] && [[ $err == *"No space left on device"* ]] || fail "$tool stdout on a full device: $err"
  else
    echo "not root: device cases skipped"
  fi

  # A FIFO: its reader gets the output, and it stays a FIFO.
  mkfifo "$d/fifo"
  timeout 20 cat "$d/fifo" >"$d/from-fifo" &
  reader=$!
  "${prog[@]}" -q "$input" "$d/fifo" || fail "$tool to a FIFO: exit $?"
  wait $reader
  [ -p "$d/fifo" ] || fail "$tool replaced the FIFO"
  check_streamed "$tool" "$d/from-fifo" "$ref" "FIFO"

  # Process substitution (/dev/fd/N on a pipe).
  "${prog[@]}" -q "$input" >(cat >"$d/from-subst") || fail "$tool to >(cat): exit $?"
  wait $!
  check_streamed "$tool" "$d/from-subst" "$ref" "process substitution"

  # /dev/stdout and /dev/fd/3 on a regular file: the open file itself, so a
  # WAV header can still be patched, and appending output is appended to.
  "${prog[@]}" -q "$input" /dev/stdout >"$d/stdout" || fail "$tool to /dev/stdout: exit $?"
  cmp -s "$d/stdout" "$ref" || fail "$tool to /dev/stdout wrote other bytes"
  "${prog[@]}" -q "$input" /dev/fd/3 3>"$d/fd3" || fail "$tool to /dev/fd/3: exit $?"
  cmp -s "$d/fd3" "$ref" || fail "$tool to /dev/fd/3 wrote other bytes"
  printf 'HEAD' >"$d/appended"
  "${prog[@]}" -q "$input" /dev/stdout >>"$d/appended" || fail "$tool to /dev/stdout >>: exit $?"
  [ "$(head -c 4 "$d/appended")" = HEAD ] || fail "$tool to /dev/stdout >> lost what was there"
  tail -c +5 "$d/appended" >"$d/appended.tail"
  check_streamed "$tool" "$d/appended.tail" "$ref" "/dev/stdout >>"

  # Symlinks: the target is written, the link stays; the temporary file is
  # made beside the target, in another directory, and renamed there.
  mkdir -p "$d/links" "$d/targets"
  printf 'old' >"$d/targets/existing"
  ln -s ../targets/existing "$d/links/to-existing"
  ln -s ../targets/new "$d/links/to-new"
  for link in to-existing to-new; do
    "${prog[@]}" -q "$input" "$d/links/$link" || fail "$tool to symlink $link: exit $?"
    [ -L "$d/links/$link" ] || fail "$tool replaced symlink $link"
  done
  cmp -s "$d/targets/existing" "$ref" || fail "$tool through a symlink: target not written"
  cmp -s "$d/targets/new" "$ref" || fail "$tool through a dangling symlink: target not made"

  # An existing file keeps its mode, and its owner when root writes it.
  printf 'old' >"$d/kept"
  chmod 0640 "$d/kept"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$d/kept"
  before=$(stat -c '%a %u:%g' "$d/kept")
  "${prog[@]}" -q "$input" "$d/kept" || fail "$tool over an existing file: exit $?"
  [ "$(stat -c '%a %u:%g' "$d/kept")" = "$before" ] ||
    fail "$tool changed mode or owner: $before -> $(stat -c '%a %u:%g' "$d/kept")"
  cmp -s "$d/kept" "$ref" || fail "$tool over an existing file wrote other bytes"

  no_leftovers "$d" "$tool"
done

if [ $failures -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "all output kinds behave"
