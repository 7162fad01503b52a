#!/usr/bin/env bash
# The history at sizes far past real use, in the real picker (offscreen, a
# fresh process for each): start-up with a 5,000,000-entry, 50 MB history
# (targets: under 1 s of CPU for the history, under 4 times the file in added
# memory), and opening and closing the picker with a 50 MB entry (targets:
# under 100 ms of CPU each). Each figure is printed with its verdict.
# Sourced by bench/run; also runs alone: bench/sections/history.sh [BUILD_DIR]

section_history() {  # BUILD_DIR [CORPUS_FILE, unused: the benchmark makes its own history]
  local build=${1:-build}
  cmake --build "$build" -j2 --target history_gui_bench >/dev/null
  local mode
  for mode in startup picker; do
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/history_gui_bench" "$mode" \
      2> >(grep -v -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' >&2)
  done
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  cd "$(dirname "$0")/../.."
  section_history "${1:-build}"
fi
