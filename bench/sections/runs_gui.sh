#!/usr/bin/env bash
# What a person does in the real main window (offscreen, a fresh process each
# time): a corpus opened, one run over the whole text, the text saved. Five
# workloads (additions of "> ", of '・' + '。' and of 20 bytes; deletions of the
# blanks at both ends without and with the empty lines), each of BENCH_REPEATS
# rounds (default 5) on every corpus: the realistic corpus, the short and the
# long records, and the realistic corpus as a UTF-8 document. Load, run and save
# in CPU time beside iconv, the load beside its floor, peak and resident memory;
# each saved file is checked against hemlet-batch's. The verdict of a target is
# its worst workload on any corpus (see bench/runs_gui_bench.cpp).
# Sourced by bench/run; also runs alone: bench/sections/runs_gui.sh [BUILD_DIR [NAME=FILE...]]

if ! declare -F records_corpus > /dev/null; then
  source "$(dirname "${BASH_SOURCE[0]}")/runs.sh"
fi

section_runs_gui() {  # BUILD_DIR [CORPUS_FILE | NAME=FILE...]
  local build=${1:-build}
  shift || true
  cmake --build "$build" -j2 --target runs_gui_bench hemlet-batch make_corpus >/dev/null
  local corpora=("$@")
  if [[ ${#corpora[@]} -le 1 && ${1:-} != *=* ]]; then
    local realistic short long
    realistic=$(bench_corpus "$build" "${1:-}") || return 1
    short=$(records_corpus "$build" short) || return 1
    long=$(records_corpus "$build" long) || return 1
    corpora=("realistic=$realistic" "short=$short" "long=$long" --utf-8 "realistic-utf-8=$(utf8_twin "$realistic")")
  fi
  QT_QPA_PLATFORM=offscreen "$build/bench/runs_gui_bench" --rounds "${BENCH_REPEATS:-5}" --batch "$build/hemlet-batch" \
    "${corpora[@]}" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -u
  cd "$(dirname "$0")/../.."
  section_runs_gui "$@"
fi
