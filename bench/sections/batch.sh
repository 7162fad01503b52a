# Section "batch": hemlet-batch end to end (-o, so no fsync or rename is timed
# that sed does not do) next to LC_ALL=C sed and mawk on the same corpus file
# in /dev/shm, for the five operations of the runs section. Outputs are
# compared byte for byte; targets: at least 2.5x the faster peer, and peak
# memory under 32 MB. Then the floor of any tool on these bytes, four copies
# rewritten in place with -j 2 against -j 1 (target: 1.6x faster in wall time,
# on an idle machine), and the peak memory of a 256 MB line without a break
# (target: under 64 MB).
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
  echo "== batch: hemlet-batch -o vs LC_ALL=C sed and mawk on $corpus ($((bytes / 1000000)) MB)"
  echo "   ratios from CPU time (user + system), the median of ${BENCH_REPEATS:-5} rounds of the three side by side; wall time beside it;"
  echo "   peak memory is the maximum resident set of one more run"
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
    # Rounds of one run each, the three programs side by side, so that the
    # machine's changes of speed touch all three alike; the verdict is the
    # median of the rounds' ratios, the times shown are medians too.
    local round times=() ratios=() b_wall b_cpu s_wall s_cpu m_wall m_cpu
    for ((round = 0; round < ${BENCH_REPEATS:-5}; round++)); do
      read -r b_wall b_cpu <<< "$(BENCH_REPEATS=1 median_ms /dev/null "$program" "${args[@]}" --quiet -o "$dir/batch.$op" "$corpus")"
      read -r s_wall s_cpu <<< "$(BENCH_REPEATS=1 median_ms "$dir/sed.$op" env LC_ALL=C sed "$(peer_script sed "$op")" "$corpus")"
      read -r m_wall m_cpu <<< "$(BENCH_REPEATS=1 median_ms "$dir/mawk.$op" env LC_ALL=C mawk "$(peer_script mawk "$op")" "$corpus")"
      times+=("$b_wall $b_cpu $s_wall $s_cpu $m_wall $m_cpu")
      ratios+=("$(awk -v a="$s_cpu" -v b="$m_cpu" -v m="$b_cpu" 'BEGIN {f = a < b ? a : b; printf "%.3f", f / (m > 0 ? m : 1)}')")
    done
    read -r wall cpu sed_wall sed_cpu mawk_wall mawk_cpu <<< "$(printf '%s\n' "${times[@]}" | awk '
      { for (i = 1; i <= NF; i++) v[i, NR] = $i }
      END { for (i = 1; i <= 6; i++) { n = 0; for (r = 1; r <= NR; r++) a[++n] = v[i, r]
              asort_n(a, n); printf "%s%s", (i > 1 ? " " : ""), a[int((n + 1) / 2)] } print "" }
      function asort_n(a, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }')"
    # Peak memory from one more run of its own, so that timing pays nothing for it.
    /usr/bin/time -f %M -o "$dir/rss.$op" "$program" "${args[@]}" --quiet -o "$dir/batch.$op" "$corpus"
    peak=$(awk '{printf "%.1f", $1 / 1024}' "$dir/rss.$op")
    if ! cmp -s "$dir/batch.$op" "$dir/sed.$op" || ! cmp -s "$dir/batch.$op" "$dir/mawk.$op"; then
      verdict="OUTPUT DIFFERS"; status=1
    fi
    ratio=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{a[NR] = $1} END {printf "%.1f", a[int((NR + 1) / 2)]}')
    if [[ $verdict == ok ]] && awk -v r="$ratio" 'BEGIN {exit !(r < 2.5)}'; then verdict="below 2.5x"; status=1; fi
    if [[ $verdict == ok ]] && awk -v p="$peak" 'BEGIN {exit !(p >= 32)}'; then verdict="32 MB or more"; status=1; fi
    printf '%-20s %9s %9s %7s | %9s %9s | %9s %9s | %5sx %8s  %s\n' "$op" "$cpu" "$wall" \
      "$(awk -v b="$bytes" -v m="$cpu" 'BEGIN {printf "%.0f", b / m / 1000}')" \
      "$sed_cpu" "$sed_wall" "$mawk_cpu" "$mawk_wall" "$ratio" "$peak" "$verdict"
  done
  batch_floor "$corpus" "$dir"
  batch_jobs "$program" "$corpus" "$dir" || status=1
  batch_long_line "$program" "$dir" || status=1
  rm -rf "$dir"
  return $status
}

# What every tool above pays before it does any work: the bytes written to a
# new file in /dev/shm (dd from /dev/zero), and read and written (dd of the
# corpus). Shown, not judged: an operation's CPU time cannot go much below the
# first, so the peers' times over it bound the ratios that can be reached.
batch_floor() {  # CORPUS DIR
  local corpus=$1 dir=$2 bytes write copy
  bytes=$(stat -c %s "$corpus")
  read -r _ write <<< "$(median_ms /dev/null dd if=/dev/zero of="$dir/floor" bs=128K count=$(( (bytes + 131071) / 131072 )) status=none)"
  read -r _ copy <<< "$(median_ms /dev/null dd if="$corpus" of="$dir/floor" bs=128K status=none)"
  printf '%-20s %9s ms CPU to write the bytes, %9s ms CPU to read and write them (dd, 128 KiB blocks)\n' "floor" "$write" "$copy"
  rm -f "$dir/floor"
}

# Four copies of the corpus rewritten in place, one at a time and two at once.
# A first run takes their blanks, so every timed run reads and writes the same bytes.
batch_jobs() {  # PROGRAM CORPUS DIR
  local program=$1 corpus=$2 dir=$3 i files=() one two ratio verdict=ok
  for i in 1 2 3 4; do cp "$corpus" "$dir/copy$i.txt"; files+=("$dir/copy$i.txt"); done
  "$program" delete --head blanks --end blanks --quiet "${files[@]}"
  read -r one _ <<< "$(median_ms /dev/null "$program" delete --head blanks --end blanks --quiet -j 1 "${files[@]}")"
  read -r two _ <<< "$(median_ms /dev/null "$program" delete --head blanks --end blanks --quiet -j 2 "${files[@]}")"
  ratio=$(awk -v a="$one" -v b="$two" 'BEGIN {printf "%.2f", a / b}')
  awk -v r="$ratio" 'BEGIN {exit !(r < 1.6)}' && verdict="below 1.6x (the machine may not be idle)"
  printf '%-20s -j 1 %9s ms wall, -j 2 %9s ms wall: %5sx  %s\n' "four files in place" "$one" "$two" "$ratio" "$verdict"
  rm -f "${files[@]}"
  [[ $verdict == ok ]]
}

# One line of 256 MB, double-byte characters in it, through a pipe.
batch_long_line() {  # PROGRAM DIR
  local program=$1 dir=$2 peak verdict=ok
  yes $'\x95\x5c ab' | tr -d '\n' | head -c $((256 << 20)) > "$dir/long.txt"
  /usr/bin/time -f %M -o "$dir/rss.long" "$program" add --end '\' --skip-present --quiet - < "$dir/long.txt" > /dev/null
  peak=$(awk '{printf "%.1f", $1 / 1024}' "$dir/rss.long")
  awk -v p="$peak" 'BEGIN {exit !(p >= 64)}' && verdict="64 MB or more"
  printf '%-20s peak %8s MB  %s\n' "a 256 MB line" "$peak" "$verdict"
  rm -f "$dir/long.txt"
  [[ $verdict == ok ]]
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -u
  build=${1:-build}
  corpus=$(bench_corpus "$build" "${2:-}") || exit 1
  section_batch "$build" "$corpus"
fi
