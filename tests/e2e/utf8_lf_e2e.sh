#!/usr/bin/env bash
# A UTF-8 file with LF breaks, as Linux tools write it, opened from the
# command line: a Japanese head string pasted into the field the window
# starts in, Ctrl+G, Enter for the confirmation's default Yes, Ctrl+S,
# Ctrl+Q. The file is UTF-8 still, every line with the string in front and
# its LF, no CR anywhere.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/runs_lib.sh"

CLIPBOARD="$BUILD_DIR/tests/e2e_clipboard"
[ -x "$CLIPBOARD" ] || fail "no $CLIPBOARD: build the tests first"
NOTES="$E2E_TMP/notes.txt"
printf '\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n\n\xe3\x81\x8b\xe3\x81\xaa\n' >"$NOTES"  # 日本語, an empty line, かな

"$CLIPBOARD" '・' >"$E2E_TMP/clipboard.log" 2>&1 &
clipboard_pid=$!
for _ in $(seq 50); do grep -q ready "$E2E_TMP/clipboard.log" && break; sleep 0.1; done
grep -q ready "$E2E_TMP/clipboard.log" || fail "the clipboard helper did not start: $(cat "$E2E_TMP/clipboard.log")"

e2e_start "$NOTES"
e2e_key ctrl+v
kill "$clipboard_pid" 2>/dev/null
runs_run_confirmed
runs_save_and_quit

# ・ is E3 83 BB in UTF-8 (code page 932 would write 81 45).
e2e_expect_bytes "$NOTES" '\xe3\x83\xbb\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n\xe3\x83\xbb\n\xe3\x83\xbb\xe3\x81\x8b\xe3\x81\xaa\n'
text=$(iconv -f UTF-8 -t UTF-8 "$NOTES") || fail "$NOTES is no longer UTF-8"
[ "$text" = "$(printf '・日本語\n・\n・かな')" ] || fail "iconv reads: $text"
od -An -c "$NOTES" | grep -q '\\r' && fail "a CR in $NOTES: $(od -An -c "$NOTES")"
echo "ok"
