#!/usr/bin/env bash
# Two programs started from the same folder share one histories.log: each run
# records its string, and whichever quits last keeps the other's new entries
# too (its own list first, then the other's additions). Both quit orders.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/history_lib.sh"

HISTORY="$E2E_TMP/histories.log"
A_PID="" B_PID=""
# The program not being driven is ended too, should a step fail.
trap 'for p in "$A_PID" "$B_PID"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done; e2e_cleanup' EXIT
step() { echo "-- $*" >&2; }

# Starts a program on its own notes file; saves its process and window as $1_PID, $1_WID.
start_as() {
  printf 'line\r\n' >"$E2E_TMP/$1.txt"
  e2e_start "$E2E_TMP/$1.txt"
  printf -v "$1_PID" '%s' "$HEMLET_PID"
  printf -v "$1_WID" '%s' "$E2E_WID"
}

# Makes program $1 the one the steps drive.
use() {
  local pid="$1_PID" wid="$1_WID"
  HEMLET_PID=${!pid}
  E2E_WID=${!wid}
  xdotool windowactivate --sync "$E2E_WID" 2>/dev/null || xdotool windowfocus --sync "$E2E_WID"
  sleep 0.3
}

# An addition run with the head string $1 typed into the head field (where the focus starts).
run_with() {
  e2e_type "$1"
  e2e_key ctrl+g
  e2e_focus_titled "実行確認"
  e2e_key Return
  sleep 1
  e2e_focus_main
}

# Quits the program being driven, giving up its changed text (no question when
# $1 is "unchanged": it ran nothing).
quit() {
  e2e_key ctrl+q
  if [ "${1:-}" != unchanged ]; then
    e2e_focus_titled "保存・破棄確認"
    e2e_key n
  fi
  e2e_wait_exit 0
}

step "1. A and B both run; A quits first, then B"
start_as A
start_as B
use A
run_with fromA
use B
run_with fromB
use A
quit
e2e_expect_bytes "$HISTORY" '|\r\n<br>\r\nfromA\r\n'
use B
quit
e2e_expect_bytes "$HISTORY" '|\r\n<br>\r\nfromB\r\nfromA\r\n'

step "2. both start again: A runs, B only deletes \"<br>\"; B quits first, then A"
start_as A
start_as B
use A
run_with againA
use B
e2e_key alt+1
e2e_focus_titled "履歴から入力"
e2e_key Down      # "|"
e2e_key Down      # "<br>"
e2e_key ctrl+d
e2e_key Escape
e2e_focus_main
quit unchanged
e2e_expect_bytes "$HISTORY" '|\r\nfromB\r\nfromA\r\n'
use A
quit
# A's list in its order, then nothing new from B; B's deletion is A's choice to undo,
# since A still holds "<br>"; A's new entry is there.
e2e_expect_bytes "$HISTORY" '|\r\n<br>\r\nfromB\r\nfromA\r\nagainA\r\n'
echo "ok"
