#!/usr/bin/env bash
# A text of more than 2 GiB of UTF-8 (600 MB of code page 932) loaded, run and
# saved in the real main window, the status bar's figures checked; peak memory
# from /usr/bin/time. Needs about 6 GB of memory and 1.2 GB of disk, so it runs
# only when named: bench/run large. Also runs alone: bench/sections/large.sh [BUILD_DIR]

section_large() {  # BUILD_DIR
  local build=${1:-build}
  cmake --build "$build" -j2 --target large_gui_bench >/dev/null
  # On disk rather than in /dev/shm, which would add the files to the memory used.
  local dir=${TMPDIR:-/tmp}
  QT_QPA_PLATFORM=offscreen /usr/bin/time -f '  peak resident memory %M KB, %e s wall' \
    "$build/bench/large_gui_bench" "$dir" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -u
  cd "$(dirname "$0")/../.."
  section_large "${1:-build}"
fi
