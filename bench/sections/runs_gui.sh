#!/usr/bin/env bash
# The runs end to end in the real main window (offscreen, a fresh process):
# the 1,000,000-line corpus loaded, then an addition run over the whole text,
# each against iconv on the same file, and peak memory against the file size.
# Usage: bench/sections/runs_gui.sh [build dir] [file instead of the corpus]
set -u
build=${1:-build}
shift || true
QT_QPA_PLATFORM=offscreen "$build/bench/runs_gui_bench" "$@" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)
