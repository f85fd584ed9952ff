#!/usr/bin/env bash
# Every kind of output the tools may be given, as a shell hands it over:
# devices (made with mknod in a scratch directory, never under /dev), FIFOs,
# process substitution, /dev/stdout and /dev/fd/N, symlinks, and existing
# files whose mode and owner must stay. Each case runs both tools and checks
# the bytes written, what became of the output's name, and that no
# temporary file is left. Then what the kernel decides and the shell would
# do: /dev/std* in a private mount namespace, permissions as an
# unprivileged user, protected symlinks, a file size limit, signals caught
# and ignored, writes to a full device and closed standard streams.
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
  # What is there before is no recording (a WAV or AU file would be kept
  # without -f).
  old='old'
  mkdir -p "$d/links" "$d/targets"
  printf "$old" >"$d/targets/existing"
  ln -s ../targets/existing "$d/links/to-existing"
  ln -s ../targets/new "$d/links/to-new"
  for link in to-existing to-new; do
    "${prog[@]}" -q "$input" "$d/links/$link" || fail "$tool to symlink $link: exit $?"
    [ -L "$d/links/$link" ] || fail "$tool replaced symlink $link"
  done
  cmp -s "$d/targets/existing" "$ref" || fail "$tool through a symlink: target not written"
  cmp -s "$d/targets/new" "$ref" || fail "$tool through a dangling symlink: target not made"

  # An existing file keeps its mode, and its owner when root writes it.
  printf "$old" >"$d/kept"
  chmod 0640 "$d/kept"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$d/kept"
  before=$(stat -c '%a %u:%g' "$d/kept")
  "${prog[@]}" -q "$input" "$d/kept" || fail "$tool over an existing file: exit $?"
  [ "$(stat -c '%a %u:%g' "$d/kept")" = "$before" ] ||
    fail "$tool changed mode or owner: $before -> $(stat -c '%a %u:%g' "$d/kept")"
  cmp -s "$d/kept" "$ref" || fail "$tool over an existing file wrote other bytes"

  no_leftovers "$d" "$tool"
done

# --- What the kernel and the shell decide -------------------------------
x="$root/x"
mkdir -p "$x"
E=(timeout 60 "$enc")
D=(timeout 60 "$dec")

# /dev/stderr and /dev/stdin are links into /proc/self/fd: the descriptor is
# written, or where it is not open for writing the file it names, and the
# links stay. In a private mount namespace, so the real /dev is untouched.
if unshare -m --propagation private true 2>/dev/null; then
  printf 'old' >"$x/o"
  unshare -m --propagation private bash -c '
    mount -t tmpfs tmpfs /dev || exit 3
    ln -s /proc/self/fd/2 /dev/stderr; ln -s /proc/self/fd/0 /dev/stdin; ln -s /proc/self/fd/1 /dev/stdout
    timeout 60 "$1" -q "$3" /dev/stderr 2>"$4/log.bin" || exit 4
    timeout 60 "$2" -q "$5" /dev/stdin <"$4/o" || exit 5
    for f in stderr stdin stdout; do [ -L /dev/$f ] || exit 6; done
    [ -z "$(find /dev -name ".*")" ] || exit 7' _ "$enc" "$dec" "$wav" "$x" "$root/ref.g726"
  rc=$?
  [ $rc -eq 0 ] || fail "/dev/std* in a private /dev: step $rc"
  cmp -s "$x/log.bin" "$root/ref.g726" || fail "/dev/stderr: the stream did not go to descriptor 2"
  cmp -s "$x/o" "$root/ref.wav" || fail "/dev/stdin: the file behind it was not written"
else
  echo "unshare not allowed: /dev/std* cases skipped"
fi

# As an unprivileged user: a write-protected file of one's own is refused,
# as the shell's > refuses it; a writable file in a directory one cannot
# write is written in place, as cat > writes it; /dev/stderr is a descriptor
# the shell opened, written whatever its name's owner.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  cp "$wav" "$x/in.wav" && chmod 0644 "$x/in.wav" && chmod 0755 "$x" "$root"
  mkdir -p "$x/own" && chown nobody "$x/own"
  runuser -u nobody -- sh -c 'printf old >"$1"; chmod 0444 "$1"' _ "$x/own/ro.g726"
  err=$(runuser -u nobody -- "${E[@]}" -q "$x/in.wav" "$x/own/ro.g726" 2>&1)
  rc=$?
  [ $rc -eq 1 ] && [[ $err == *"Permission denied"* ]] || fail "write-protected output: exit $rc: $err"
  [ "$(cat "$x/own/ro.g726")" = old ] || fail "write-protected output was replaced"
  mkdir -p "$x/locked" && printf old >"$x/locked/w.g726" && chown nobody "$x/locked/w.g726"
  runuser -u nobody -- "${E[@]}" -q "$x/in.wav" "$x/locked/w.g726" || fail "writable file in a locked directory: exit $?"
  cmp -s "$x/locked/w.g726" "$root/ref.g726" || fail "writable file in a locked directory: not written"
  # Another user's writable file in a sticky directory: the kernel would
  # refuse the rename, so it is written in place, as > writes it.
  mkdir -p "$x/shared" && chmod 1777 "$x/shared"
  printf old >"$x/shared/theirs.g726" && chmod 0666 "$x/shared/theirs.g726"
  inode=$(stat -c %i "$x/shared/theirs.g726")
  err=$(runuser -u nobody -- "${E[@]}" -q "$x/in.wav" "$x/shared/theirs.g726" 2>&1) ||
    fail "another user's file in a sticky directory: exit $?: $err"
  cmp -s "$x/shared/theirs.g726" "$root/ref.g726" || fail "another user's file in a sticky directory: not written"
  [ "$(stat -c %i "$x/shared/theirs.g726")" = "$inode" ] || fail "another user's file in a sticky directory: not written in place"
  runuser -u nobody -- "${E[@]}" -q "$x/in.wav" /dev/stderr 2>"$x/stderr.g726" || fail "nobody to /dev/stderr: exit $?"
  cmp -s "$x/stderr.g726" "$root/ref.g726" || fail "nobody to /dev/stderr: other bytes"
  no_leftovers "$x" "unprivileged"

  # A link planted by another user in a sticky world-writable directory is
  # not followed by root where the kernel protects such links.
  if [ "$(cat /proc/sys/fs/protected_symlinks 2>/dev/null)" = 1 ]; then
    mkdir -p "$x/sticky" && chmod 1777 "$x/sticky"
    printf precious >"$x/precious"
    runuser -u nobody -- ln -s "$x/precious" "$x/sticky/out.g726"
    "${E[@]}" -q "$wav" "$x/sticky/out.g726" 2>/dev/null && fail "root followed a protected symlink"
    [ "$(cat "$x/precious")" = precious ] || fail "a protected symlink's target was replaced"
  else
    echo "fs.protected_symlinks is off: protected link case skipped"
  fi
else
  echo "not root: unprivileged cases skipped"
fi

# A file whose absolute path is longer than PATH_MAX is replaced through a
# temporary file as any other (a new inode; the old file untouched until
# the rename), with names relative to a deep working directory.
(
  cd "$x" || exit 1
  long=$(printf 'd%.0s' $(seq 200))
  for _ in $(seq 24); do mkdir "$long" && cd "$long" || exit 1; done
  cp "$wav" in.wav && printf old >out.g726
  inode=$(stat -c %i out.g726)
  "${E[@]}" -q in.wav out.g726 || exit 2
  cmp -s out.g726 "$root/ref.g726" || exit 3
  [ "$(stat -c %i out.g726)" != "$inode" ] || exit 4
  [ -z "$(find . -name '.*.??????')" ] || exit 5
  "${D[@]}" -q out.g726 out.wav && "${D[@]}" -q -f out.g726 out.wav || exit 6
)
rc=$?
[ $rc -eq 0 ] || fail "a path longer than PATH_MAX: step $rc"
rm -rf "$x/$(printf 'd%.0s' $(seq 200))"

# A file size limit ends the run by SIGXFSZ; the temporary file goes.
head -c 1000000 /dev/zero >"$x/long.raw"
{ (ulimit -f 100; exec "${E[@]}" --raw -q "$x/long.raw" "$x/limited.g726"); } 2>/dev/null
rc=$?
[ $rc -eq $((128 + $(kill -l XFSZ))) ] || fail "file size limit: exit $rc"
[ ! -e "$x/limited.g726" ] || fail "file size limit: an output was left"
no_leftovers "$x" "file size limit"

# Each signal that ends a run removes the temporary file first (and the
# file a dangling symlink was made to point at), and the tool then dies by
# it. The input is a FIFO that never ends, fed a little so that the tool
# has made its temporary file and waits for more in the middle of the run.
# The tool runs on its own here (timeout would take the signals itself),
# with a watchdog that kills it should it hang.
mkfifo "$x/endless"
exec 7<>"$x/endless"
ln -s "$x/made-for-link.g726" "$x/dangling.g726"
start_endless() {  # ENV-OPTION OUTPUT: the tool's pid in $pid
  env "$1" "$enc" -q --raw "$x/endless" "$2" 2>/dev/null &
  pid=$!
  head -c 8192 /dev/zero >&7
  (sleep 60 </dev/null >/dev/null 2>&1; kill -9 $pid 2>/dev/null) </dev/null >/dev/null 2>&1 &
  watchdog=$!
}
stop_watchdog() {
  pkill -P $watchdog sleep 2>/dev/null
  kill $watchdog 2>/dev/null
  wait $watchdog 2>/dev/null
}
for sig in INT TERM HUP QUIT PIPE XFSZ USR1 USR2 ALRM; do
  for out in "$x/signalled.g726" "$x/dangling.g726"; do
    start_endless --default-signal "$out"
    for _ in $(seq 200); do [ -n "$(find "$x" -name '.*.??????')" ] && break; sleep 0.05; done
    [ -n "$(find "$x" -name '.*.??????')" ] || fail "SIG$sig: no temporary file while the run waits"
    kill -s "$sig" $pid
    wait $pid 2>/dev/null
    rc=$?
    stop_watchdog
    [ $rc -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: exit $rc"
    no_leftovers "$x" "SIG$sig"
  done
  [ ! -e "$x/signalled.g726" ] || fail "SIG$sig: an output was left"
  [ ! -e "$x/made-for-link.g726" ] || fail "SIG$sig: the file made for a dangling link was left"
done

# Signals ignored when the tool starts stay ignored: nohup, and a shell's
# trap '' in front of exec.
for sig in HUP INT; do
  start_endless --ignore-signal="$sig" "$x/ignored.g726"
  sleep 0.3
  kill -s "$sig" $pid
  sleep 0.3
  kill -0 $pid 2>/dev/null || fail "SIG$sig was ignored at start and still ended the run"
  kill -s TERM $pid
  wait $pid 2>/dev/null
  stop_watchdog
done
exec 7>&-
no_leftovers "$x" "ignored signals"

# Output that cannot be written is a failure, not a success: the verdict of
# --detect, --help and --version on a full device, and standard streams
# closed at start (the one a run needs is reported; a closed standard input
# is never read as if it were a file the tool opened).
if [ -c /dev/full ]; then
  for c in "$dec -q --detect $root/ref.g726" "$dec --version" "$enc --help" "$enc -V" "$dec --help"; do
    read -r -a cmd <<<"$c"
    err=$(timeout 60 "${cmd[@]}" 2>&1 >/dev/full)
    rc=$?
    [ $rc -eq 1 ] && [[ $err == *"No space left on device"* ]] && [ "$(wc -l <<<"$err")" -eq 1 ] ||
      fail "$c to a full device: exit $rc: $err"
  done
fi
err=$("${E[@]}" --raw - "$x/from-closed.g726" 2>&1 <&-)
[ $? -eq 1 ] && [[ $err == *"standard input"* ]] || fail "closed standard input: $err"
[ ! -e "$x/from-closed.g726" ] || fail "closed standard input: an output was written"
err=$("${E[@]}" -q "$wav" - 2>&1 >&-)
[ $? -eq 1 ] || fail "closed standard output: $err"
err=$("${D[@]}" --detect "$root/ref.g726" 2>&1 >&-)
[ $? -eq 1 ] || fail "--detect with standard output closed: $err"
"${E[@]}" -q "$wav" "$x/no-stderr.g726" 2>&- || fail "closed standard error: exit $?"
cmp -s "$x/no-stderr.g726" "$root/ref.g726" || fail "closed standard error: other bytes"

# A name as long as a directory holds: the temporary file's name is cut to fit.
long="$x/$(printf 'n%.0s' $(seq 245)).g726"
"${E[@]}" -q "$wav" "$long" || fail "a 250-byte name: exit $?"
cmp -s "$long" "$root/ref.g726" || fail "a 250-byte name: other bytes"
no_leftovers "$x" "long name"

if [ $failures -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "all output kinds behave"
