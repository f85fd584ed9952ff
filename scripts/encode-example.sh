#!/usr/bin/env bash
# The main job on a fresh machine: installs what building the tools needs
# (a compiler, CMake, CLI11, libsoxr) if missing, builds the release
# libraries and tools (all that `cmake --install build/release` installs)
# and encodes the bundled speech sample at 32 kbit/s, printing the summary
# and the quality report.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh tools
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target g726enc g726dec g726mc g726enc_tool g726dec_tool >/dev/null
build/release/tools/g726enc --report --rate 32 examples/voice.wav build/voice-32k.g726
