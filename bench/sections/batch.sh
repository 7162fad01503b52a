# Section "batch": hemlet-batch end to end (-o, so no fsync or rename is timed
# that dd does not do) beside the floor of any tool on the same bytes, `dd
# bs=1M` reading the corpus file and writing it to /dev/shm, for the five
# operations of the runs section, on the realistic corpus and on the short and
# the long records (bench/records.h). Pairs of the two, in turns of which goes
# first, BENCH_REPEATS of them (default 11: a pair takes a fraction of a
# second). LC_ALL=C sed and mawk run once each: their outputs must equal
# hemlet-batch's byte for byte, and their times are shown. Targets: at most
# 1.25x dd in CPU time (the median of the pairs' ratios), and peak memory
# under 32 MB. Then four copies of the corpus rewritten in place with -j 2
# against -j 1 (target: 1.6x faster in wall time, on an idle machine), and
# the peak memory of a 256 MB line without a break (target: under 64 MB).
#
# bench/run sources this file and calls: section_batch BUILD_DIR CORPUS_FILE
# Alone: bash bench/sections/batch.sh [BUILD_DIR [CORPUS_FILE]]

# The peers, the timing and the corpora are shared with the runs section.
if ! declare -F time_peers > /dev/null; then
  source "$(dirname "${BASH_SOURCE[0]}")/runs.sh"
fi

section_batch() {  # BUILD_DIR CORPUS_FILE
  local build=$1 corpus=$2 status=0
  local program=$build/hemlet-batch
  local dir short long
  dir=$(mktemp -d /dev/shm/hemlet-bench-batch.XXXXXX)
  short=$(records_corpus "$build" short) || return 1
  long=$(records_corpus "$build" long) || return 1
  echo "== batch: hemlet-batch -o beside dd bs=1M reading and writing the same bytes, CPU time (user + system);"
  echo "   ${BENCH_REPEATS:-11} pairs of the two, each its turn first: min, median and max of the pairs' ratios"
  echo "   (the verdict on the median), medians of the times; out/in is the size of the output over the input's;"
  echo "   sed and mawk once each, to check the bytes; peak memory from one more run"
  batch_corpus "$program" "realistic" "$corpus" "$dir" || status=1
  batch_corpus "$program" "short" "$short" "$dir" || status=1
  batch_corpus "$program" "long" "$long" "$dir" || status=1
  batch_jobs "$program" "$corpus" "$dir" || status=1
  batch_long_line "$program" "$dir" || status=1
  rm -rf "$dir"
  return $status
}

# One run of a command: "WALL_MS CPU_MS USER_MS SYSTEM_MS", its standard output
# to OUT. As in median_ms, nothing else may fork between the two `times`.
time_once() {  # OUT COMMAND...
  local out=$1; shift
  local scratch start end
  scratch=$(mktemp -d)
  times > "$scratch/before"
  start=${EPOCHREALTIME/./}
  "$@" > "$out"
  end=${EPOCHREALTIME/./}
  times > "$scratch/after"
  awk -v wall=$(( end - start )) '
    function us(t,  p) { split(t, p, /[ms]/); return (p[1] * 60 + p[2]) * 1e6 }
    FNR == 2 { u[FILENAME == ARGV[1]] = us($1); s[FILENAME == ARGV[1]] = us($2) }
    END { printf "%.1f %.1f %.1f %.1f\n", wall / 1000, (u[0] - u[1] + s[0] - s[1]) / 1000, (u[0] - u[1]) / 1000, (s[0] - s[1]) / 1000 }
  ' "$scratch/before" "$scratch/after"
  rm -rf "$scratch"
}

# "MIN MEDIAN MAX" of the numbers read, one a line.
spread_of() { sort -g | awk '{a[NR] = $1} END {printf "%.2f %.2f %.2f", a[1], a[int((NR + 1) / 2)], a[NR]}'; }
# The median of field N of the rows given.
field_median() {  # N ROW...
  local n=$1; shift
  printf '%s\n' "$@" | awk -v f="$n" '{print $f}' | sort -g | awk '{a[NR] = $1} END {printf "%s", a[int((NR + 1) / 2)]}'
}

batch_corpus() {  # PROGRAM NAME CORPUS DIR
  local program=$1 name=$2 corpus=$3 dir=$4 status=0 bytes
  bytes=$(stat -c %s "$corpus")
  echo "-- $name: $corpus ($((bytes / 1000000)) MB)"
  printf '%-20s %8s %8s %8s %8s | %8s %6s | %8s %8s | %-17s %8s  %s\n' operation batch_ms user sys wall dd_ms \
    out/in sed_ms mawk_ms "ratio to dd" peak_MB verdict
  local op
  for op in "${RUN_OPERATIONS[@]}"; do
    local args=() verdict=ok pair rows=() d b s m
    case "$op" in
      add_head_end)       args=(add --head '> ' --end '<br>') ;;
      delete_blanks)      args=(delete --head blanks --end blanks) ;;
      delete_3_bytes)     args=(delete --head bytes:3) ;;
      delete_quote)       args=(delete --head 'string:> ') ;;
      delete_empty_lines) args=(delete --empty-lines) ;;
    esac
    s=$(time_once "$dir/sed.$op" env LC_ALL=C sed "$(peer_script sed "$op")" "$corpus")
    m=$(time_once "$dir/mawk.$op" env LC_ALL=C mawk "$(peer_script mawk "$op")" "$corpus")
    # Pairs side by side, so that the machine's changes of speed touch both
    # alike, and each first in turn, so that neither always finds what the
    # other left in the caches and the page allocator.
    for ((pair = 0; pair < ${BENCH_REPEATS:-11}; pair++)); do
      if ((pair % 2 == 0)); then
        d=$(time_once /dev/null dd if="$corpus" of="$dir/dd.out" bs=1M status=none)
        b=$(time_once /dev/null "$program" "${args[@]}" --quiet -o "$dir/batch.$op" "$corpus")
      else
        b=$(time_once /dev/null "$program" "${args[@]}" --quiet -o "$dir/batch.$op" "$corpus")
        d=$(time_once /dev/null dd if="$corpus" of="$dir/dd.out" bs=1M status=none)
      fi
      rows+=("$d $b")  # wall, CPU, user and system of each: dd 1-4, hemlet-batch 5-8
    done
    local dd_cpu batch_cpu batch_user batch_sys batch_wall spread ratio peak grown
    dd_cpu=$(field_median 2 "${rows[@]}"); batch_wall=$(field_median 5 "${rows[@]}")
    batch_cpu=$(field_median 6 "${rows[@]}"); batch_user=$(field_median 7 "${rows[@]}")
    batch_sys=$(field_median 8 "${rows[@]}")
    spread=$(printf '%s\n' "${rows[@]}" | awk '{printf "%.3f\n", $6 / ($2 > 0 ? $2 : 1)}' | spread_of)
    ratio=$(awk '{print $2}' <<< "$spread")
    grown=$(awk -v o="$(stat -c %s "$dir/batch.$op")" -v i="$bytes" 'BEGIN {printf "%.2f", o / i}')
    # Peak memory from one more run of its own, so that timing pays nothing for it.
    /usr/bin/time -f %M -o "$dir/rss.$op" "$program" "${args[@]}" --quiet -o "$dir/batch.$op" "$corpus"
    peak=$(awk '{printf "%.1f", $1 / 1024}' "$dir/rss.$op")
    if ! cmp -s "$dir/batch.$op" "$dir/sed.$op" || ! cmp -s "$dir/batch.$op" "$dir/mawk.$op"; then
      verdict="OUTPUT DIFFERS"; status=1
    fi
    if [[ $verdict == ok ]] && awk -v r="$ratio" 'BEGIN {exit !(r > 1.25)}'; then verdict="above 1.25x"; status=1; fi
    if [[ $verdict == ok ]] && awk -v p="$peak" 'BEGIN {exit !(p >= 32)}'; then verdict="32 MB or more"; status=1; fi
    printf '%-20s %8s %8s %8s %8s | %8s %6s | %8s %8s | %-17s %8s  %s\n' "$op" "$batch_cpu" "$batch_user" \
      "$batch_sys" "$batch_wall" "$dd_cpu" "$grown" "$(cut -d' ' -f2 <<< "$s")" "$(cut -d' ' -f2 <<< "$m")" "$spread" "$peak" "$verdict"
    rm -f "$dir/batch.$op" "$dir/sed.$op" "$dir/mawk.$op"
  done
  rm -f "$dir/dd.out"
  return $status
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
