#!/usr/bin/env bash
# Opened from the command line, edited in the editor, saved with Ctrl+S and
# closed with Ctrl+Q: the file holds exactly the text, lines ending in CR LF.
source "$(dirname "$0")/lib.sh"

printf 'one\r\ntwo\r\n' >"$E2E_TMP/notes.txt"
e2e_start "$E2E_TMP/notes.txt"
# The focus starts in the setting field; a click puts it into the editor.
xdotool mousemove --window "$E2E_WID" 300 400 click 1
sleep 0.3
e2e_key ctrl+End
e2e_type "three"
e2e_key Return
e2e_type "four"
e2e_key ctrl+s
e2e_expect_bytes "$E2E_TMP/notes.txt" 'one\r\ntwo\r\nthree\r\nfour'
# Saved: quitting asks nothing.
e2e_key ctrl+q
e2e_wait_exit 0
e2e_expect_bytes "$E2E_TMP/notes.txt" 'one\r\ntwo\r\nthree\r\nfour'
echo "ok"
