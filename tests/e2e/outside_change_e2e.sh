#!/usr/bin/env bash
# A file that another program changes after it was opened: Ctrl+S asks before
# that change is lost. No, the default, writes nothing; Yes writes the text.
source "$(dirname "$0")/lib.sh"

printf 'one\r\n' >"$E2E_TMP/notes.txt"
e2e_start "$E2E_TMP/notes.txt"
xdotool mousemove --window "$E2E_WID" 300 400 click 1
sleep 0.3
e2e_key ctrl+End
e2e_type "two"
printf 'written by another program\r\n' >"$E2E_TMP/notes.txt"

answer_question() {
  local box
  e2e_key ctrl+s
  box=$(e2e_wait_window "^変更されたファイル$") || fail "Ctrl+S did not ask about the outside change"
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  e2e_key "$1"
  xdotool windowactivate --sync "$E2E_WID" 2>/dev/null || xdotool windowfocus --sync "$E2E_WID"
  sleep 0.3
}
answer_question Return
e2e_expect_bytes "$E2E_TMP/notes.txt" 'written by another program\r\n'
answer_question y
e2e_expect_bytes "$E2E_TMP/notes.txt" 'one\r\ntwo'
# Saved: quitting asks nothing.
e2e_key ctrl+q
e2e_wait_exit 0
echo "ok"
