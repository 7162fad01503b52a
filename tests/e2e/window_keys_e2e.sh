#!/usr/bin/env bash
# Every key of the command table works with the focus in a string field and
# with the focus in the editor: each shows its effect (a box, a dialog, the
# desktop's opener, the other page's run, the program ending). On X11 a line
# edit has keys of its own (Ctrl+E: end of line) that must not win.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/history_lib.sh"

NOTES="$E2E_TMP/notes.txt"
OPENED="$E2E_TMP/opened.log"
# The desktop's opener, standing in: it notes what it is handed.
mkdir "$E2E_TMP/bin"
printf '#!/bin/sh\necho "$@" >>"%s"\n' "$OPENED" >"$E2E_TMP/bin/xdg-open"
chmod +x "$E2E_TMP/bin/xdg-open"
export PATH="$E2E_TMP/bin:$PATH"
step() { echo "-- $*" >&2; }

# Waits for the window titled $1, closes it with the key $2 and gives the
# keyboard back to the main window.
expect_window() {
  local w gone
  e2e_focus_titled "$1"
  e2e_key "$2"
  for _ in $(seq 50); do
    gone=1
    for w in $(xdotool search --pid "$HEMLET_PID" --onlyvisible --name '.' 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && gone=""
    done
    [ -n "$gone" ] && break
    sleep 0.1
  done
  [ -n "$gone" ] || fail "the window titled $1 stayed open"
  e2e_focus_main
}

# Puts the focus where the keys are to be pressed: "field" leaves it in the
# string field it is in, "editor" clicks into the editing area.
FOCUS=""
focus() {
  e2e_focus_main
  if [ "$FOCUS" = editor ]; then
    xdotool mousemove --window "$E2E_WID" 300 420 click 1
    sleep 0.2
  fi
}

press() {  # KEY WINDOW-TITLE CLOSING-KEY
  step "$FOCUS: $1"
  focus
  e2e_key "$1"
  expect_window "$2" "$3"
}

check_every_key() {
  press ctrl+g "入力不足" Return                            # the addition run, its field empty
  press ctrl+o "読み込むファイルを選択して下さい" Escape
  press ctrl+s "読み取り専用ファイル" Escape                # the file is read-only: No
  press ctrl+alt+s "保存するファイル名を入力して下さい" Escape
  press ctrl+alt+b "オリジナルファイルの復活" Escape
  press F1 "ファイル不足" Escape                             # no help file: no about box

  step "$FOCUS: ctrl+e"
  focus
  e2e_key ctrl+e
  for _ in $(seq 30); do [ -s "$OPENED" ] && break; sleep 0.1; done
  grep -q "notes.txt" "$OPENED" 2>/dev/null || fail "Ctrl+E with the focus in the $FOCUS handed nothing to the desktop"
  rm -f "$OPENED"

  # The page keys: Ctrl+G then runs the deletion, and again the addition.
  step "$FOCUS: ctrl+alt+d"
  focus
  e2e_key ctrl+alt+d
  if [ "$FOCUS" = field ]; then
    # The focus has gone to the deletion page's first control, 行頭から削除(&L);
    # past the count field is the head string field. A string typed there
    # switches its side on.
    e2e_key Tab
    e2e_key Tab
    e2e_type x
  else
    # 空行を削除(&K): one press ticks the box.
    e2e_key alt+k
  fi
  press ctrl+g "実行確認" Escape
  step "$FOCUS: ctrl+alt+a"
  focus
  e2e_key ctrl+alt+a
  # The addition page's strings are empty; the warning puts the focus back
  # into its head string field.
  press ctrl+g "入力不足" Return

  # New empties the unmodified text and its file name: the hand-off then has no file.
  step "$FOCUS: ctrl+n"
  focus
  e2e_key ctrl+n
  press ctrl+e "準備不足" Return

  step "$FOCUS: ctrl+q"
  focus
  e2e_key ctrl+q
  e2e_wait_exit 0
}

printf 'one\r\ntwo\r\n' >"$NOTES"
chmod a-w "$NOTES"

# The window starts with the focus in the head string field.
FOCUS=field
e2e_start "$NOTES"
check_every_key

FOCUS=editor
e2e_start "$NOTES"
check_every_key
echo "ok"
