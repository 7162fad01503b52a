#!/usr/bin/env bash
# A string used by a run is remembered across starts: run with a head string,
# quit, start again; the picker offers the string, which then serves a run again.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/history_lib.sh"

HISTORY="$E2E_TMP/histories.log"
NOTES="$E2E_TMP/notes.txt"
step() { echo "-- $*" >&2; }

# The addition run with the head string in EditAddLeft: Ctrl+G, then Yes to the confirmation.
run_addition() {
  e2e_key ctrl+g
  e2e_focus_titled "実行確認"
  e2e_key Return
  sleep 1
  e2e_focus_main
}

printf 'one\r\ntwo\r\n' >"$NOTES"

step "1. first start: a run with the head string \"<e2e>\" records it"
# The focus starts in the head field.
e2e_start "$NOTES"
e2e_type '<e2e>'
run_addition
# The text changed: the save question is answered No, so the file stays as it was.
e2e_key ctrl+q
e2e_focus_titled "保存・破棄確認"
e2e_key n
e2e_wait_exit 0
e2e_expect_bytes "$HISTORY" '|\r\n<br>\r\n<e2e>\r\n'
e2e_expect_bytes "$NOTES" 'one\r\ntwo\r\n'

step "2. second start: the picker offers the string, which serves a run again"
# The string is the last entry; picked and confirmed, it fills the head field.
e2e_start "$NOTES"
e2e_key alt+1
e2e_focus_titled "履歴から入力"
e2e_key End       # the last entry
e2e_key Return    # picked onto the edit line
e2e_key Return    # confirmed into the field
e2e_focus_main
run_addition
e2e_key ctrl+s
sleep 0.5
e2e_expect_bytes "$NOTES" '<e2e>one\r\n<e2e>two\r\n'
e2e_key ctrl+q
e2e_wait_exit 0
# Already held: the run added nothing to the history.
e2e_expect_bytes "$HISTORY" '|\r\n<br>\r\n<e2e>\r\n'
echo "ok"
