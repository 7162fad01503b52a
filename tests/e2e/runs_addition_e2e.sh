#!/usr/bin/env bash
# A head string typed into the field the window starts in, Ctrl+G, Enter for
# the confirmation's default Yes, Ctrl+S, Ctrl+Q: every line of the file,
# the empty one included, begins with the string.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/runs_lib.sh"

printf 'one\r\n\x95\x5c\r\n\r\n' >"$E2E_TMP/notes.txt"
e2e_start "$E2E_TMP/notes.txt"
e2e_type '> '
runs_run_confirmed
runs_save_and_quit
e2e_expect_bytes "$E2E_TMP/notes.txt" '> one\r\n> \x95\x5c\r\n> \r\n'
echo "ok"
