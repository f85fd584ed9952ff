#!/usr/bin/env bash
# The README's Python section, run as a user would: its shell commands
# build and install the package from a copy of this checkout into a fresh
# virtual environment (no package index), the package's tests run on the
# installed package, and its Python example runs on files the tools make,
# printing the verdict g726dec --detect prints.
#   readme_python_test.sh README G726ENC G726DEC LIBDIR WORKDIR
set -euo pipefail
readme=$1 enc_tool=$2 dec_tool=$3 libdir=$4 work=$5
source_dir=$(cd "$(dirname "$readme")" && pwd)
rm -rf "$work"
mkdir -p "$work/home" "$work/files"

# The checkout without its builds: pip builds in the package's folder.
tar -C "$source_dir" --exclude=./build --exclude=./python/build --exclude='*.egg-info' \
  --exclude=.git -cf - . | tar -C "$work" --one-top-level=checkout -xf -

# The section's shell and Python blocks.
awk -v dir="$work" '/^## / { inside = ($0 == "## Python") }
                    inside && /^```sh$/ { out = dir "/install.sh"; next }
                    inside && /^```python$/ { out = dir "/files/example.py"; next }
                    /^```/ { out = ""; next }
                    out != "" { print >> out }' "$readme"
[ -s "$work/install.sh" ] && [ -s "$work/files/example.py" ] ||
  { echo "no shell or Python block in the README's Python section" >&2; exit 1; }
(cd "$work/checkout" && HOME="$work/home" bash -euo pipefail "$work/install.sh") >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
python="$work/home/g726-env/bin/python"

# The installed package, not the checkout's, passes the package's tests.
(cd "$work" && G726ENC="$enc_tool" G726DEC="$dec_tool" G726_LIBDIR="$libdir" \
  PYTHONDONTWRITEBYTECODE=1 "$python" -m pytest -q -p no:cacheprovider "$work/checkout/python/tests")
installed=$(cd "$work" && "$python" -c 'import g726; print(g726.__file__)')
case $installed in
  "$work/home/g726-env/"*) ;;
  *) echo "the tests imported g726 from $installed" >&2; exit 1 ;;
esac

# The files the example names: a camera's AU file, a raw stream cut at a byte.
voice="$source_dir/examples/voice.wav"
"$enc_tool" -q -p lsb "$voice" "$work/files/camera.au"
"$enc_tool" -q -r 40 "$voice" "$work/files/whole.g726"
tail -c +4 "$work/files/whole.g726" >"$work/files/unknown.g726"
(cd "$work/files" && "$python" example.py) >"$work/example.out"
cat "$work/example.out"
expected=$("$dec_tool" --detect "$work/files/unknown.g726" | head -n 1)
grep -qxF "$expected" "$work/example.out" ||
  { echo "the example's verdict is not g726dec's: $expected" >&2; exit 1; }
"$dec_tool" -q "$work/files/clip-24k.wav" "$work/files/clip-24k.decoded.wav"
echo "README Python section: installed, tested, run"
