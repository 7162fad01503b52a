# Section "batch": hemlet-batch end to end (-o, so no fsync or rename is timed
# that sed does not do) next to LC_ALL=C sed and mawk on the same corpus file
# in /dev/shm, for the five operations of the runs section. Outputs are
# compared byte for byte; targets: at least 2x the faster peer, and peak
# memory under 32 MB.
#
# bench/run sources this file and calls: section_batch BUILD_DIR CORPUS_FILE
# Alone: bash bench/sections/batch.sh [BUILD_DIR [CORPUS_FILE]]

# The peers, the timing and the corpus are shared with the runs section.
if ! declare -F time_peers > /dev/null; then
  source "$(dirname "${BASH_SOURCE[0]}")/runs.sh"
fi


section_batch() {  # BUILD_DIR CORPUS_FILE
  local build=$1 corpus=$2 status=0
  local program=$build/hemlet-batch
  local dir
  dir=$(mktemp -d /dev/shm/hemlet-bench-batch.XXXXXX)
  local bytes
  bytes=$(stat -c %s "$corpus")
  echo "== batch: hemlet-batch -o vs LC_ALL=C sed and mawk on $corpus ($((bytes / 1000000)) MB, medians of ${BENCH_REPEATS:-5})"
  echo "   ratios from CPU time (user + system), wall time beside it; peak memory is the maximum resident set of one more run"
  printf '%-20s %9s %9s %7s | %9s %9s | %9s %9s | %6s %8s  %s\n' operation batch_cpu batch_wall MB/s \
    sed_cpu sed_wall mawk_cpu mawk_wall ratio peak_MB verdict
  local op
  for op in "${RUN_OPERATIONS[@]}"; do
    local args=() wall cpu peak sed_wall sed_cpu mawk_wall mawk_cpu ratio verdict=ok
    case "$op" in
      add_head_end)       args=(add --head '> ' --end '<br>') ;;
      delete_blanks)      args=(delete --head blanks --end blanks) ;;
      delete_3_bytes)     args=(delete --head bytes:3) ;;
      delete_quote)       args=(delete --head 'string:> ') ;;
      delete_empty_lines) args=(delete --empty-lines) ;;
    esac
    read -r wall cpu <<< "$(median_ms /dev/null "$program" "${args[@]}" --quiet -o "$dir/batch.$op" "$corpus")"
    # Peak memory from one more run of its own, so that timing pays nothing for it.
    /usr/bin/time -f %M -o "$dir/rss.$op" "$program" "${args[@]}" --quiet -o "$dir/batch.$op" "$corpus"
    peak=$(awk '{printf "%.1f", $1 / 1024}' "$dir/rss.$op")
    read -r sed_wall sed_cpu mawk_wall mawk_cpu <<< "$(time_peers "$corpus" "$dir" "$op")"
    if ! cmp -s "$dir/batch.$op" "$dir/sed.$op" || ! cmp -s "$dir/batch.$op" "$dir/mawk.$op"; then
      verdict="OUTPUT DIFFERS"; status=1
    fi
    ratio=$(awk -v a="$sed_cpu" -v b="$mawk_cpu" -v m="$cpu" 'BEGIN {f = a < b ? a : b; printf "%.1f", f / m}')
    if [[ $verdict == ok ]] && awk -v r="$ratio" 'BEGIN {exit !(r < 2)}'; then verdict="below 2x"; status=1; fi
    if [[ $verdict == ok ]] && awk -v p="$peak" 'BEGIN {exit !(p >= 32)}'; then verdict="32 MB or more"; status=1; fi
    printf '%-20s %9s %9s %7s | %9s %9s | %9s %9s | %5sx %8s  %s\n' "$op" "$cpu" "$wall" \
      "$(awk -v b="$bytes" -v m="$cpu" 'BEGIN {printf "%.0f", b / m / 1000}')" \
      "$sed_cpu" "$sed_wall" "$mawk_cpu" "$mawk_wall" "$ratio" "$peak" "$verdict"
  done
  rm -rf "$dir"
  return $status
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -u
  build=${1:-build}
  corpus=$(bench_corpus "$build" "${2:-}") || exit 1
  section_batch "$build" "$corpus"
fi
