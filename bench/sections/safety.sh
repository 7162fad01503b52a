#!/usr/bin/env bash
# Section "safety": nothing a person wrote is lost, whatever stops a write.
# Three harnesses, each at random moments of a measured uninterrupted run:
#   kills    kill -9 of hemlet-batch rewriting an ordinary file, or a file in
#            place (a hard link; a hard link with --backup; a user's file in a
#            folder that user cannot write, run through setpriv as root), and
#            of the desktop's Ctrl+S on a hard-linked file under Xvfb; then the
#            next run that opens the file (hemlet-batch --diff) must leave
#            exactly its old or its new bytes, and no journal or work file;
#   signals  SIGINT, SIGTERM or SIGHUP to hemlet-batch -j 4 over eight files,
#            half of them hard-linked: exit status 128 + the signal (or 0 when
#            it came too late), every file old or new, no work file;
#   cuts     the input cut short or rewritten by another program while
#            hemlet-batch adds to it, and again while it deletes from it: exit 1 with a Japanese message naming
#            the file and the file as the other program left it, or exit 0
#            with the run's result; never an abort, never a work file.
# Each line gives the tries and what they came to; any loss fails the section.
#
# bench/run sources this file and calls: section_safety BUILD_DIR [CORPUS_FILE]
# (200+ kills, 200 signals, 150 cuts of each kind on slices of the corpus, a 100 MB file
# for the desktop). Alone: bash bench/sections/safety.sh BUILD_DIR [CORPUS_FILE];
# with --quick (the CTest safety_harness) a few of each on small files.

# A text of about BYTES bytes of whole code page 932 lines: the corpus's first
# lines, or lines of kana where there is no corpus.
safety_text() {  # FILE BYTES [CORPUS]
  local file=$1 bytes=$2 corpus=${3:-}
  if [[ -n $corpus && -s $corpus ]]; then
    head -c "$bytes" "$corpus" | awk '{ print }' ORS='\n' > "$file"
  else
    yes $'\x82\xa0\x82\xa2\x82\xa4 a line the harness writes, \x93\xfa\x96\x7b\r' | head -c "$bytes" > "$file"
    printf '\r\n' >> "$file"
  fi
}

safety_now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Sleeps a random part of MS milliseconds (0 to MS).
safety_sleep_random() {  # MS
  sleep "$(awk -v r="$SRANDOM" -v ms="$1" 'BEGIN { srand(r); printf "%.4f", rand() * ms / 1000 }')"
}

# The journals and work files a write may leave in the given folders.
safety_leftovers() {  # FOLDER...
  find "$@" -maxdepth 1 \( -name '.hm*' -o -name '*.hemlet-journal' \) 2>/dev/null
}

# Judges one file after a try: old, new, or damaged (counted in the named variables).
safety_judge() {  # FILE OLD NEW
  if cmp -s "$1" "$2"; then S_OLD=$((S_OLD + 1))
  elif cmp -s "$1" "$3"; then S_NEW=$((S_NEW + 1))
  else S_DAMAGED=$((S_DAMAGED + 1)); echo "   damaged: $1 ($(stat -c %s "$1") bytes)" >&2; fi
}

safety_report() {  # NAME TRIES DETAIL
  local verdict=ok
  if ((S_DAMAGED + S_LEFT + S_WRONG > 0)); then verdict=LOST; SAFETY_STATUS=1; fi
  printf '%-34s %5d tries: %s; damaged %d, leftovers %d, wrong outcome %d  %s\n' \
    "$1" "$2" "$3" "$S_DAMAGED" "$S_LEFT" "$S_WRONG" "$verdict"
}

# kill -9 at random moments of hemlet-batch rewriting one file: replaced (an
# ordinary file), or in place (link, backup, locked).
safety_kills_batch() {  # PROGRAM DIR CORPUS KIND COUNT BYTES
  local program=$1 dir=$2 corpus=$3 kind=$4 count=$5 bytes=$6
  local work=$dir/kill-$kind state=$dir/state-$kind args=(add --head '> ' --end ' <' --quiet) as=()
  [[ $kind == backup ]] && args+=(--backup)
  rm -rf "$work" "$state"
  mkdir -p "$work" "$state"
  chmod 755 "$work"
  safety_text "$dir/old-$kind" "$bytes" "$corpus"
  cp "$dir/old-$kind" "$dir/new-$kind"
  "$program" "${args[@]}" "$dir/new-$kind" && rm -f "$dir/new-$kind~"
  if [[ $kind == locked ]]; then
    # A user's file in a folder the user cannot write: its journal goes to the user's state folder.
    if ((EUID == 0)); then
      chown 65534:65534 "$state"
      as=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$state" XDG_STATE_HOME="$state")
    else
      as=(env XDG_STATE_HOME="$state")
    fi
  else
    as=(env XDG_STATE_HOME="$state")
  fi
  prepare() {
    chmod 755 "$work"
    rm -rf "${work:?}"/* "$work"/.[!.]* 2>/dev/null
    cp "$dir/old-$kind" "$work/f.txt"
    if [[ $kind == locked ]]; then
      if ((EUID == 0)); then chown 65534:65534 "$work/f.txt"; else chmod 555 "$work"; fi
    elif [[ $kind != replaced ]]; then
      ln "$work/f.txt" "$work/g.txt"
    fi
  }
  prepare
  local t0 duration
  t0=$(safety_now_ms)
  "${as[@]}" "$program" "${args[@]}" "$work/f.txt" || { echo "   the uninterrupted run failed" >&2; SAFETY_STATUS=1; }
  duration=$(($(safety_now_ms) - t0 + 1))
  cmp -s "$work/f.txt" "$dir/new-$kind" || { echo "   the uninterrupted run gave other bytes" >&2; SAFETY_STATUS=1; }
  S_OLD=0 S_NEW=0 S_DAMAGED=0 S_LEFT=0 S_WRONG=0
  local i pid killed=0 rolled=0
  for ((i = 0; i < count; i++)); do
    prepare
    "${as[@]}" "$program" "${args[@]}" "$work/f.txt" 2>/dev/null &
    pid=$!
    safety_sleep_random $((duration * 11 / 10))
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [[ $? -eq 137 ]] && killed=$((killed + 1))
    # The next run that opens the file.
    "${as[@]}" "$program" add --head '> ' --diff --quiet "$work/f.txt" >/dev/null 2>"$dir/err"
    [[ $? -le 1 ]] || { S_WRONG=$((S_WRONG + 1)); cat "$dir/err" >&2; }
    grep -q '中断されていたので' "$dir/err" && rolled=$((rolled + 1))
    safety_judge "$work/f.txt" "$dir/old-$kind" "$dir/new-$kind"
    if [[ $kind == backup && -e $work/f.txt~ ]] && ! cmp -s "$work/f.txt~" "$dir/old-$kind"; then
      S_WRONG=$((S_WRONG + 1)); echo "   the backup is not the old text" >&2
    fi
    if [[ -n $(safety_leftovers "$work" "$state/hemlet") ]]; then
      S_LEFT=$((S_LEFT + 1)); safety_leftovers "$work" "$state/hemlet" >&2
    fi
  done
  chmod 755 "$work"
  safety_report "kill -9, hemlet-batch: $kind" "$count" \
    "$killed killed mid-run, $rolled rolled back at the next opening; old $S_OLD, new $S_NEW ($duration ms a run)"
}

# kill -9 at random moments of the desktop's Ctrl+S on a hard-linked file.
safety_kills_desktop() {  # BUILD DIR CORPUS COUNT BYTES
  local build=$1 dir=$2 corpus=$3 count=$4 bytes=$5
  local work=$dir/kill-desktop state=$dir/state-desktop program=$build/hemlet-batch xvfb=""
  if ! command -v xdotool >/dev/null; then echo "   (no xdotool: the desktop's save is not tried)"; return; fi
  export DISPLAY=${HEMLET_TEST_DISPLAY:-${DISPLAY:-}}
  if [[ -z $DISPLAY ]] || ! xdpyinfo >/dev/null 2>&1; then
    local n
    for n in $(seq 130 199); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break; done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  rm -rf "$work" "$state"
  mkdir -p "$work" "$state" "$dir/desktop"
  # The program keeps its history beside itself: a private copy.
  cp "$build/hemlet" "$dir/desktop/hemlet"
  safety_text "$dir/old-desktop" "$bytes" "$corpus"
  { cat "$dir/old-desktop"; printf x; } > "$dir/new-desktop"
  local pid wid
  # Opens the file in the window, types x at its end and presses Ctrl+S; leaves the pid in pid.
  save_in_window() {
    rm -rf "${work:?}"/* "$work"/.[!.]* 2>/dev/null
    cp "$dir/old-desktop" "$work/f.txt"
    ln "$work/f.txt" "$work/g.txt"
    XDG_STATE_HOME=$state LANG=C.UTF-8 "$dir/desktop/hemlet" "$work/f.txt" >/dev/null 2>&1 &
    pid=$!
    wid=""
    for _ in $(seq 300); do
      wid=$(xdotool search --all --pid "$pid" --onlyvisible --name '^Hemlet$' 2>/dev/null | head -1)
      [[ -n $wid ]] && break
      sleep 0.1
    done
    [[ -n $wid ]] || return 1
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
    xdotool mousemove --window "$wid" 300 400 click 1
    sleep 0.2
    xdotool key --clearmodifiers ctrl+End
    xdotool type x
    sleep 0.2
    xdotool key --clearmodifiers ctrl+s
  }
  # The save measured: from the key to its journal's end.
  local t0 duration=0
  if save_in_window; then
    t0=$(safety_now_ms)
    # Done when the last byte, the x, is there and the journal gone.
    for _ in $(seq 4000); do
      [[ $(tail -c 1 "$work/f.txt" | tr -d '\0') == x && -z $(safety_leftovers "$work") ]] && break
      sleep 0.002
    done
    duration=$(($(safety_now_ms) - t0 + 1))
    cmp -s "$work/f.txt" "$dir/new-desktop" || { echo "   the uninterrupted save gave other bytes" >&2; SAFETY_STATUS=1; }
  else
    echo "   no window for the desktop's save" >&2; SAFETY_STATUS=1
  fi
  kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  S_OLD=0 S_NEW=0 S_DAMAGED=0 S_LEFT=0 S_WRONG=0
  local i rolled=0 tried=0
  for ((i = 0; i < count && duration > 1; i++)); do
    save_in_window || { S_WRONG=$((S_WRONG + 1)); kill -9 "$pid" 2>/dev/null; continue; }
    tried=$((tried + 1))
    safety_sleep_random $((duration * 11 / 10))
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    XDG_STATE_HOME=$state "$program" add --head '> ' --diff --quiet "$work/f.txt" >/dev/null 2>"$dir/err"
    [[ $? -le 1 ]] || { S_WRONG=$((S_WRONG + 1)); cat "$dir/err" >&2; }
    grep -q '中断されていたので' "$dir/err" && rolled=$((rolled + 1))
    safety_judge "$work/f.txt" "$dir/old-desktop" "$dir/new-desktop"
    if [[ -n $(safety_leftovers "$work" "$state/hemlet") ]]; then
      S_LEFT=$((S_LEFT + 1)); safety_leftovers "$work" "$state/hemlet" >&2
    fi
  done
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  safety_report "kill -9, desktop Ctrl+S, hard link" "$tried" \
    "$rolled rolled back at the next opening; old $S_OLD, new $S_NEW ($((bytes >> 20)) MB, $duration ms a save)"
}

# Signals at random moments of hemlet-batch -j 4 over eight files, four of them hard-linked.
safety_signals() {  # PROGRAM DIR CORPUS COUNT BYTES
  local program=$1 dir=$2 corpus=$3 count=$4 bytes=$5
  local work=$dir/signals args=(add --head '> ' --end ' <' --quiet -j 4) files=() f
  mkdir -p "$work"
  safety_text "$dir/old-signals" "$bytes" "$corpus"
  cp "$dir/old-signals" "$dir/new-signals"
  "$program" add --head '> ' --end ' <' --quiet "$dir/new-signals"
  for f in 1 2 3 4 5 6 7 8; do files+=("$work/f$f.txt"); done
  prepare() {
    rm -rf "${work:?}"/* "$work"/.[!.]* 2>/dev/null
    for f in 1 2 3 4 5 6 7 8; do cp "$dir/old-signals" "$work/f$f.txt"; done
    for f in 1 2 3 4; do ln "$work/f$f.txt" "$work/link$f.txt"; done
  }
  prepare
  local t0 duration
  t0=$(safety_now_ms)
  "$program" "${args[@]}" "${files[@]}"
  duration=$(($(safety_now_ms) - t0 + 1))
  S_OLD=0 S_NEW=0 S_DAMAGED=0 S_LEFT=0 S_WRONG=0
  local i pid status signal names=(INT TERM HUP) numbers=(2 15 1) landed=0
  for ((i = 0; i < count; i++)); do
    prepare
    "$program" "${args[@]}" "${files[@]}" 2>/dev/null &
    pid=$!
    safety_sleep_random $((duration * 9 / 10))
    signal=$((i % 3))
    kill -"${names[signal]}" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=$?
    if ((status == 128 + numbers[signal])); then landed=$((landed + 1))
    elif ((status != 0)); then S_WRONG=$((S_WRONG + 1)); echo "   exit status $status after SIG${names[signal]}" >&2; fi
    for f in "${files[@]}"; do safety_judge "$f" "$dir/old-signals" "$dir/new-signals"; done
    if [[ -n $(safety_leftovers "$work") ]]; then S_LEFT=$((S_LEFT + 1)); safety_leftovers "$work" >&2; fi
  done
  safety_report "signals during -j 4, 8 files" "$count" \
    "$landed ended by their signal (128 + it), the rest done first; files old $S_OLD, new $S_NEW ($duration ms a run)"
}

# The input cut short, or cut and rewritten, by another program at random moments of its rewrite.
# Once for an addition and once for a deletion: their loops read the input
# differently, and each must fail the read, never crash, on bytes that change.
safety_cuts() {  # PROGRAM DIR CORPUS COUNT BYTES LABEL ARGS...
  local program=$1 dir=$2 corpus=$3 count=$4 bytes=$5 label=$6
  shift 6
  local work=$dir/cuts args=("$@" --quiet) size
  mkdir -p "$work"
  safety_text "$dir/old-cuts" "$bytes" "$corpus"
  size=$(stat -c %s "$dir/old-cuts")
  cp "$dir/old-cuts" "$dir/new-cuts"
  "$program" "${args[@]}" "$dir/new-cuts"
  yes 'another program wrote this line' | head -c "$size" > "$dir/other-cuts"
  # The cuts fall while the input is read: after the program's start (timed
  # on an empty file) and within its read (the run without its flush to the disk).
  local t0 start duration
  : > "$dir/empty-cuts"
  t0=$(safety_now_ms)
  "$program" "${args[@]}" -o /dev/null "$dir/empty-cuts"
  start=$(($(safety_now_ms) - t0))
  t0=$(safety_now_ms)
  "$program" "${args[@]}" -o /dev/null "$dir/old-cuts"
  duration=$(($(safety_now_ms) - t0 - start + 1))
  S_OLD=0 S_NEW=0 S_DAMAGED=0 S_LEFT=0 S_WRONG=0
  local i pid status inode refused=0 done=0 fd
  for ((i = 0; i < count; i++)); do
    rm -rf "${work:?}"/* "$work"/.[!.]* 2>/dev/null
    cp "$dir/old-cuts" "$work/f.txt"
    inode=$(stat -c %i "$work/f.txt")
    # The other program's hold on the file, which stays on it should it be replaced.
    exec {fd}<>"$work/f.txt"
    "$program" "${args[@]}" "$work/f.txt" 2>"$dir/err" &
    pid=$!
    sleep "$(awk -v ms="$start" 'BEGIN { printf "%.4f", ms / 1000 }')"
    safety_sleep_random "$duration"
    if ((i % 2 == 0)); then
      truncate -s $((SRANDOM % size)) "/proc/$$/fd/$fd"
    else
      truncate -s 0 "/proc/$$/fd/$fd" && cat "$dir/other-cuts" >> "/proc/$$/fd/$fd"
    fi
    wait "$pid"
    status=$?
    cp "/proc/$$/fd/$fd" "$dir/left-cuts"  # what the other program left in its file
    exec {fd}>&-
    if ((status == 1)); then
      refused=$((refused + 1))
      # Refused: a word in Japanese on the file, which stays as the other program left it.
      if ! grep -q "$work/f.txt: .*ほかのプログラムが変更したので" "$dir/err" ||
        [[ $(stat -c %i "$work/f.txt") != "$inode" ]] || ! cmp -s "$work/f.txt" "$dir/left-cuts"; then
        S_WRONG=$((S_WRONG + 1)); echo "   refused, but:" >&2; cat "$dir/err" >&2
      fi
    elif ((status == 0)); then
      # Done before the cut (the file then holds the run's result, the other
      # program's cut reached the old one), or after it (the result of the cut file).
      done=$((done + 1))
      "$program" "${args[@]}" -o "$dir/run-of-left" "$dir/left-cuts"
      cmp -s "$work/f.txt" "$dir/new-cuts" || cmp -s "$work/f.txt" "$dir/run-of-left" ||
        { S_DAMAGED=$((S_DAMAGED + 1)); echo "   exit 0 with other bytes" >&2; }
    else
      S_WRONG=$((S_WRONG + 1)); echo "   exit status $status" >&2; cat "$dir/err" >&2
    fi
    if [[ -n $(safety_leftovers "$work") ]]; then S_LEFT=$((S_LEFT + 1)); safety_leftovers "$work" >&2; fi
  done
  safety_report "cuts while read, $label" "$count" \
    "$refused refused (exit 1, the file as the other program left it), $done done before or after the cut ($duration ms a read)"
}

section_safety() {  # BUILD_DIR [CORPUS_FILE] [--quick]
  local build=$1 corpus=${2:-} quick=${3:-}
  SAFETY_STATUS=0
  local program dir
  # Under CTest the build is there already.
  [[ $quick == --quick ]] || cmake --build "$build" -j2 --target hemlet hemlet-batch >/dev/null || return 1
  dir=$(mktemp -d "${TMPDIR:-/tmp}/hemlet-bench-safety.XXXXXX")
  chmod 755 "$dir"
  # A copy every user may run: the build folder may be closed to the unprivileged one.
  program=$dir/hemlet-batch
  cp "$build/hemlet-batch" "$program"
  chmod 755 "$program"
  local kills=70 desktop=40 signals=200 cuts=150 bytes=$((8 << 20)) big=$((100 << 20))
  if [[ $quick == --quick ]]; then kills=8 desktop=3 signals=12 cuts=30 bytes=$((2 << 20)) big=$((8 << 20)); corpus=""; fi
  echo "== safety: kills, signals and cuts at random moments of a write, then the next opening"
  local kind
  for kind in replaced link backup locked; do
    safety_kills_batch "$program" "$dir" "$corpus" "$kind" "$kills" "$bytes"
  done
  safety_kills_desktop "$build" "$dir" "$corpus" "$desktop" "$big"
  safety_signals "$program" "$dir" "$corpus" "$signals" "$((bytes / 2))"
  safety_cuts "$program" "$dir" "$corpus" "$cuts" "$((bytes * 4))" "add" add --head '> ' --end ' <'
  safety_cuts "$program" "$dir" "$corpus" "$cuts" "$((bytes * 4))" "delete" delete --head blanks --end bytes:2
  chmod -R u+w "$dir" 2>/dev/null
  rm -rf "$dir"
  return "$SAFETY_STATUS"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -u
  build=${1:-build}
  case "${2:-}" in
    --quick) section_safety "$build" "" --quick ;;
    *) section_safety "$build" "${2:-}" ;;
  esac
fi
