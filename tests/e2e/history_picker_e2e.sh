#!/usr/bin/env bash
# The picker in a real window: it opens under its field, edits the list that was
# read from histories.log, and the list goes back to the file at the end; a
# history that cannot be read stops the start, one that cannot be written is reported.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/history_lib.sh"

HISTORY="$E2E_TMP/histories.log"
step() { echo "-- $*" >&2; }

step "1. first start: the designed entries, the picker under the head field"
e2e_start
eval "$(xdotool getwindowgeometry --shell "$E2E_WID" | sed 's/^/MAIN_/')"
e2e_key alt+1
e2e_focus_titled "履歴から入力"
eval "$(xdotool getwindowgeometry --shell "$FOCUSED")"
[ "$HEIGHT" -eq 208 ] || fail "picker height $HEIGHT"
[ "$WIDTH" -ge 300 ] || fail "picker width $WIDTH"
[ "$X" -gt "$MAIN_X" ] && [ "$Y" -gt "$MAIN_Y" ] && [ "$Y" -lt $((MAIN_Y + 160)) ] \
  || fail "picker at $X,$Y is not under the head field of the window at $MAIN_X,$MAIN_Y"
# The last entry "<br>" deleted; cancelling keeps the deletion.
e2e_key End
e2e_key ctrl+d
e2e_key Escape
[ "$(e2e_visible_windows)" -eq 1 ] || fail "the picker did not close"
e2e_focus_main
e2e_key ctrl+q
e2e_wait_exit 0
e2e_expect_bytes "$HISTORY" '|\r\n'

step "2. a file in lone LFs without a final line end is read, reordered, written in CR LF"
printf 'a\nb\r\nc' >"$HISTORY"
e2e_start
e2e_key alt+1
e2e_focus_titled "履歴から入力"
e2e_key Down          # selects the first entry, "a"
e2e_key ctrl+Down     # a moves below b
e2e_key Escape
e2e_focus_main
e2e_key ctrl+q
e2e_wait_exit 0
e2e_expect_bytes "$HISTORY" 'b\r\na\r\nc\r\n'

step "2b. after 全削除 from the list, whatever the answer, Enter on the edit line confirms"
e2e_start
for answer in n y; do
  e2e_key alt+1
  PICKER=$(e2e_wait_titled "履歴から入力") || fail "no picker"
  e2e_focus_titled "履歴から入力"
  e2e_key ctrl+alt+d     # asked from the list, which has the focus
  e2e_focus_titled "全削除確認"
  e2e_key "$answer"
  # The window manager's part: the picker is given the keyboard back.
  e2e_focus_titled "履歴から入力"
  e2e_type "x$answer"   # the edit line has the focus
  e2e_key Return
  sleep 0.3
  xdotool search --pid "$HEMLET_PID" --onlyvisible --name '.' 2>/dev/null | grep -qx "$PICKER" \
    && fail "Enter left the picker open after the answer $answer"
  e2e_focus_main
done
e2e_key ctrl+q
e2e_wait_exit 0
e2e_expect_bytes "$HISTORY" ''

step "3. a history that cannot be written at the end is reported"
e2e_start
rm -f "$HISTORY"
mkdir "$HISTORY"
e2e_key ctrl+q
e2e_focus_titled "Hemlet"
e2e_key Return
e2e_wait_exit 0

step "4. a history that cannot be read ends the start: the error box alone, nothing written"
"$E2E_TMP/hemlet" >"$E2E_TMP/hemlet.log" 2>&1 &
HEMLET_PID=$!
E2E_WID=""
e2e_focus_titled "Hemlet"
sleep 0.3
[ "$(e2e_visible_windows)" -eq 1 ] || fail "windows besides the error box are shown"
e2e_key Return
e2e_wait_exit 0
[ -d "$HISTORY" ] || fail "the unreadable history was replaced"
echo "ok"
