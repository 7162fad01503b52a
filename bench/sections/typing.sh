#!/usr/bin/env bash
# Typing in the editor: the time of a typed character with its status refresh
# in the 1,000,000-line corpus and in a ten-line text (target: the ratio at most 2),
# and at the end of a single line of 1 MB (target under 50 ms).
# Sourced by bench/run; also runs alone: bench/sections/typing.sh [BUILD_DIR]

section_typing() {  # BUILD_DIR [CORPUS_FILE, unused: the benchmark makes its text in memory]
  local build=${1:-build}
  cmake --build "$build" -j2 --target typing_gui_bench >/dev/null
  echo "== typing (offscreen window, medians of 300 keystrokes, better of two passes)"
  # Qt's notes about the offscreen platform are no results.
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/typing_gui_bench" \
    2> >(grep -v -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' >&2)
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  cd "$(dirname "$0")/../.."
  section_typing "${1:-build}"
fi
