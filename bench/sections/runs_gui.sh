#!/usr/bin/env bash
# The runs end to end in the real main window (offscreen, a fresh process):
# the 1,000,000-line corpus loaded, then an addition run over the whole text,
# each against iconv on the same file, and peak memory against the file size.
# Sourced by bench/run; also runs alone: bench/sections/runs_gui.sh [BUILD_DIR] [FILE]

section_runs_gui() {  # BUILD_DIR [CORPUS_FILE]
  local build=${1:-build}
  shift || true
  cmake --build "$build" -j2 --target runs_gui_bench >/dev/null
  QT_QPA_PLATFORM=offscreen "$build/bench/runs_gui_bench" "$@" \
    2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -u
  cd "$(dirname "$0")/../.."
  section_runs_gui "$@"
fi
