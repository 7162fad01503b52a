#!/usr/bin/env bash
# Texts of several lines pasted into the head string field: the lines of the
# text copied in the editor, then a text with a NUL that another program
# offers. The field keeps the first line without the NUL, the runs add that to
# every line, and the history file gets each string as one entry.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/history_lib.sh"

NOTES="$E2E_TMP/notes.txt"
HISTORY="$E2E_TMP/histories.log"
CLIPBOARD="$BUILD_DIR/tests/e2e_clipboard"
[ -x "$CLIPBOARD" ] || fail "no $CLIPBOARD: build the tests first"
printf 'one\r\ntwo\r\n' >"$NOTES"

# Ctrl+V into the field with the focus, Ctrl+G and Yes to the confirmation.
paste_and_run() {
  e2e_key ctrl+a ctrl+v
  e2e_key ctrl+g
  e2e_focus_titled "実行確認"
  e2e_key Return
  e2e_focus_main
}

e2e_start "$NOTES"
# The whole text onto the clipboard, from the editor.
xdotool mousemove --window "$E2E_WID" 300 420 click 1
sleep 0.2
e2e_key ctrl+a ctrl+c
# Ctrl+G with both strings empty warns and puts the focus into the head field.
e2e_key ctrl+g
e2e_focus_titled "入力不足"
e2e_key Return
e2e_focus_main
paste_and_run

"$CLIPBOARD" 'A\0B\r\nC\r\n' >"$E2E_TMP/clipboard.log" 2>&1 &
clipboard_pid=$!
for _ in $(seq 50); do grep -q ready "$E2E_TMP/clipboard.log" && break; sleep 0.1; done
grep -q ready "$E2E_TMP/clipboard.log" || fail "the clipboard helper did not start: $(cat "$E2E_TMP/clipboard.log")"
paste_and_run
kill "$clipboard_pid" 2>/dev/null

e2e_key ctrl+s
e2e_key ctrl+q
e2e_wait_exit 0
e2e_expect_bytes "$NOTES" 'ABoneone\r\nABonetwo\r\n'
e2e_expect_bytes "$HISTORY" '|\r\n<br>\r\none\r\nAB\r\n'
echo "ok"
