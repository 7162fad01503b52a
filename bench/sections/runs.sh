# Section "runs": the byte loops of the addition and deletion runs, timed in
# memory by line_rules_bench, next to LC_ALL=C sed and mawk doing the same job
# on the same corpus file in /dev/shm. Every output is compared byte for byte;
# the target is at least 3x the faster of the two.
#
# bench/run sources this file and calls: section_runs BUILD_DIR CORPUS_FILE
# Alone: bash bench/sections/runs.sh [BUILD_DIR [CORPUS_FILE]]
# BENCH_REPEATS (default 5) sets how many timings each median is taken from.

# The five operations, in the order every section prints them.
RUN_OPERATIONS=(add_head_end delete_blanks delete_3_bytes delete_quote delete_empty_lines)

# The peers' program for an operation on a CR LF text. Each was picked as the
# faster of the obvious ways to write it for that tool.
peer_script() {  # TOOL OPERATION
  case "$1:$2" in
    sed:add_head_end)        echo 's/^/> /;s/\r$/<br>\r/' ;;
    mawk:add_head_end)       echo 'BEGIN{RS="\r\n";ORS="\r\n"}{print "> " $0 "<br>"}' ;;
    sed:delete_blanks)       echo 's/[\x01-\x20]*\r$/\r/;s/^[\x01-\x20]*\([^\x01-\x20]\)/\1/' ;;
    mawk:delete_blanks)      echo 'BEGIN{RS="\r\n";ORS="\r\n"}{sub(/^[\001-\040]+/,"");sub(/[\001-\040]+$/,"")}1' ;;
    sed:delete_3_bytes)      echo 's/^[^\r]\{1,3\}//' ;;
    mawk:delete_3_bytes)     echo 'BEGIN{RS="\r\n";ORS="\r\n"}{print substr($0,4)}' ;;
    sed:delete_quote)        echo 's/^> //' ;;
    mawk:delete_quote)       echo '{sub(/^> /,"")}1' ;;
    sed:delete_empty_lines)  echo '/^\r$/d' ;;
    mawk:delete_empty_lines) echo '$0!="\r"' ;;
  esac
}

# The CPU time (user + system) of the children this shell has waited for, in
# microseconds, from what `times` wrote to FILE. `times` itself must run in the
# shell that waited, never in a command substitution.
children_cpu_us() {  # FILE
  awk 'NR == 2 {split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", ((u[1] * 60 + u[2]) + (s[1] * 60 + s[2])) * 1e6}' "$1"
}

# Medians of a command run BENCH_REPEATS times: "WALL_MS CPU_MS". The CPU time
# decides the ratios: on a machine shared with other work, a short process
# waits for a core longer, relative to its run, than a long one does.
# Nothing else may fork between the two `times` of a run, or its CPU time
# would count too: hence $EPOCHREALTIME, not date.
# The command's standard output goes to OUT.
median_ms() {  # OUT COMMAND...
  local out=$1; shift
  local scratch walls=() cpus=() i start end
  scratch=$(mktemp -d)
  for ((i = 0; i < ${BENCH_REPEATS:-5}; i++)); do
    times > "$scratch/$i.before"
    start=${EPOCHREALTIME/./}
    "$@" > "$out"
    end=${EPOCHREALTIME/./}
    times > "$scratch/$i.after"
    walls+=($(( end - start )))
  done
  for ((i = 0; i < ${BENCH_REPEATS:-5}; i++)); do
    cpus+=($(( $(children_cpu_us "$scratch/$i.after") - $(children_cpu_us "$scratch/$i.before") )))
  done
  rm -rf "$scratch"
  local wall cpu
  wall=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)] / 1000}')
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)] / 1000}')
  echo "$wall $cpu"
}

# Times sed and mawk on an operation, leaving their outputs in DIR/sed.OP and
# DIR/mawk.OP; prints "SED_WALL SED_CPU MAWK_WALL MAWK_CPU" in milliseconds.
time_peers() {  # CORPUS DIR OPERATION
  local corpus=$1 dir=$2 op=$3
  echo "$(median_ms "$dir/sed.$op" env LC_ALL=C sed "$(peer_script sed "$op")" "$corpus")" \
       "$(median_ms "$dir/mawk.$op" env LC_ALL=C mawk "$(peer_script mawk "$op")" "$corpus")"
}

# Makes the 1,000,000-line corpus in /dev/shm unless a file is given; prints its path.
bench_corpus() {  # BUILD_DIR [CORPUS_FILE]
  if [[ -n "${2:-}" ]]; then echo "$2"; return; fi
  local file=/dev/shm/hemlet-bench-corpus.txt
  if [[ ! -s $file ]]; then "$1/bench/make_corpus" 1000000 "$file" >&2 || return 1; fi
  if [[ ! -s $file ]]; then echo "make_corpus made no corpus" >&2; return 1; fi
  echo "$file"
}

# The corpus of records of a shape (bench/records.h), made once in the build
# folder: short, 10,000,000 lines of 10 to 30 bytes; long, 3,000 lines of 1 to
# 128 KiB. Prints its path.
records_corpus() {  # BUILD_DIR SHAPE
  local lines
  case "$2" in short) lines=10000000 ;; long) lines=3000 ;; *) echo "no records of shape $2" >&2; return 1 ;; esac
  local file=$1/bench/records-$2-$lines.txt
  if [[ ! -s $file ]]; then "$1/bench/make_corpus" "$2" "$lines" "$file.part" >&2 && mv "$file.part" "$file" || return 1; fi
  echo "$file"
}

# The same text as a UTF-8 document beside a code page 932 corpus, made once; prints its path.
utf8_twin() {  # CORPUS_FILE
  local file=${1%.txt}.utf-8.txt
  if [[ ! -s $file || $file -ot $1 ]]; then iconv -f CP932 -t UTF-8 "$1" > "$file.part" && mv "$file.part" "$file" || return 1; fi
  echo "$file"
}

section_runs() {  # BUILD_DIR CORPUS_FILE
  local build=$1 corpus=$2 status=0
  local dir
  dir=$(mktemp -d /dev/shm/hemlet-bench-runs.XXXXXX)
  local bytes
  bytes=$(stat -c %s "$corpus")
  echo "== runs: byte loops in memory vs LC_ALL=C sed and mawk on $corpus ($((bytes / 1000000)) MB, medians of ${BENCH_REPEATS:-5})"
  echo "   ratios from CPU time (the loops' thread time in-process; the peers' user + system), wall time beside it"
  local engine
  engine=$("$build/bench/line_rules_bench" "$corpus" "$dir" "${BENCH_REPEATS:-5}") || { rm -rf "$dir"; return 1; }
  printf '%-20s %9s %9s %7s | %9s %9s | %9s %9s | %6s  %s\n' operation loop_cpu loop_wall MB/s \
    sed_cpu sed_wall mawk_cpu mawk_wall ratio verdict
  local op
  for op in "${RUN_OPERATIONS[@]}"; do
    local ms wall sed_wall sed_cpu mawk_wall mawk_cpu ratio verdict=ok
    ms=$(awk -v op="$op" '$1 == op {printf "%.1f", $2 * 1000}' <<< "$engine")
    wall=$(awk -v op="$op" '$1 == op {printf "%.1f", $3 * 1000}' <<< "$engine")
    read -r sed_wall sed_cpu mawk_wall mawk_cpu <<< "$(time_peers "$corpus" "$dir" "$op")"
    if ! cmp -s "$dir/$op.out" "$dir/sed.$op" || ! cmp -s "$dir/$op.out" "$dir/mawk.$op"; then
      verdict="OUTPUT DIFFERS"; status=1
    fi
    ratio=$(awk -v a="$sed_cpu" -v b="$mawk_cpu" -v m="$ms" 'BEGIN {f = a < b ? a : b; printf "%.1f", f / m}')
    if [[ $verdict == ok ]] && awk -v r="$ratio" 'BEGIN {exit !(r < 3)}'; then verdict="below 3x"; status=1; fi
    printf '%-20s %9s %9s %7s | %9s %9s | %9s %9s | %5sx  %s\n' "$op" "$ms" "$wall" \
      "$(awk -v b="$bytes" -v m="$ms" 'BEGIN {printf "%.0f", b / m / 1000}')" \
      "$sed_cpu" "$sed_wall" "$mawk_cpu" "$mawk_wall" "$ratio" "$verdict"
  done
  rm -rf "$dir"
  return $status
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -u
  build=${1:-build}
  corpus=$(bench_corpus "$build" "${2:-}") || exit 1
  section_runs "$build" "$corpus"
fi
