#!/usr/bin/env bash
# Started with a file, the program shows its window titled Hemlet; Ctrl+Q ends it with 0.
source "$(dirname "$0")/lib.sh"

printf 'one\r\ntwo\r\n' >"$E2E_TMP/notes.txt"
e2e_start "$E2E_TMP/notes.txt"
[ "$(xdotool getwindowname "$E2E_WID")" = "Hemlet" ] || fail "title is not Hemlet"
e2e_key ctrl+q
e2e_wait_exit 0
echo "ok"
