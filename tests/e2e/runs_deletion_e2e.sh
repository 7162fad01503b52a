#!/usr/bin/env bash
# The deletion page (Ctrl+Alt+D), a string typed into its end field, Ctrl+G,
# Enter, Ctrl+S, Ctrl+Q: the string is gone from the ends of the lines, and
# from nowhere else.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/runs_lib.sh"

printf 'one;\r\n;two\r\n\r\nthree;;\r\n' >"$E2E_TMP/notes.txt"
e2e_start "$E2E_TMP/notes.txt"
e2e_key ctrl+alt+d
# No key leads to the end string field: click it, where the 696 x 480 window
# shows it on the deletion page.
xdotool mousemove --window "$E2E_WID" 466 115 click 1
sleep 0.3
e2e_type ';'
runs_run_confirmed
runs_save_and_quit
e2e_expect_bytes "$E2E_TMP/notes.txt" 'one\r\n;two\r\n\r\nthree;\r\n'
echo "ok"
