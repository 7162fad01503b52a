#!/usr/bin/env bash
# Typing in the editor: the time of a typed character with its status refresh
# in the 1,000,000-line corpus and in a ten-line text (target: the ratio at most 2).
# Usage: bench/sections/typing.sh [BUILD_DIR]   (default: build/ of this checkout)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" -j2 --target typing_gui_bench >/dev/null
echo "== typing (offscreen window, medians of 300 keystrokes, better of two passes)"
# Qt's notes about the offscreen platform are no results.
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/typing_gui_bench" \
  2> >(grep -v -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' >&2)
