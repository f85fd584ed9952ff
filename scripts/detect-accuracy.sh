#!/usr/bin/env bash
# Rebuilds the detector's corpus from Debian packages (downloaded with
# apt-get download, unpacked with dpkg-deb; nothing is installed), and prints
# the accuracy table of the built-in model on its evaluation part, how it
# reads streams that are not G.726 (foreign_streams.py), then the table on
# synthetic voices (made with npm's meSpeak where node is there). With
# --fit, first fits the model on the tuning part and writes it to
# tools/detect/detect_model.cpp (then rebuild and run again for its table).
#   scripts/detect-accuracy.sh [--fit]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target wav_to_8k detect_corpus g726dec_tool >/dev/null
corpus=build/detect-corpus
python3 tools/detect/fitting/make_corpus.py build/release/tools/wav_to_8k "$corpus"
if [ "${1:-}" = --fit ]; then
  build/release/tools/detect_corpus fit "$corpus/tuning" tools/detect/detect_model.cpp
  cmake --build --preset release --target detect_corpus >/dev/null
fi
status=0
build/release/tools/detect_corpus evaluate "$corpus/evaluation" || status=$?
# Streams that are not G.726: PCM of every part, text and other files.
echo
python3 tools/detect/fitting/foreign_streams.py build/release/tools/g726dec "$corpus" || status=$?
# Synthetic voices, when node and npm were there to make them.
if [ -d "$corpus/tts" ]; then
  echo
  echo "== synthetic voices"
  build/release/tools/detect_corpus evaluate "$corpus/tts" || status=$?
fi
exit "$status"
