#!/usr/bin/env bash
# Keys in a burst, as type-ahead or an input tool sends them: Downs and Ctrl+G
# with no delay between them. The run takes the line the caret is on after
# the Downs, from the caret to the end (現在行以降) and from the top to the
# caret (現在行まで), try after try.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/history_lib.sh"

NOTES="$E2E_TMP/notes.txt"
LINES=(1 2 3 4 5 6)
printf '1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n' >"$NOTES"

# The caret at the top of the text: a click into the editing area, then Ctrl+Home.
caret_to_top() {
  e2e_wait_alone
  e2e_focus_main
  xdotool mousemove --window "$E2E_WID" 300 420 click 1
  e2e_key ctrl+Home
}

# The file's lines as a run with head "#" leaves them: the lines $1 to $2 marked.
marked() {
  local out="" i
  for i in "${LINES[@]}"; do
    if [ "$i" -ge "$1" ] && [ "$i" -le "$2" ]; then out+="#$i\\r\\n"; else out+="$i\\r\\n"; fi
  done
  echo "$out"
}

e2e_start "$NOTES"
e2e_type '#'  # the head string, into the field the window starts in
# 対象(&A) chooses 全体 (after its button's pressed look, which a key
# arriving sooner would outrun); each Right the next range.
choose_range() {  # RIGHTS
  local i
  e2e_key alt+a
  for ((i = 0; i < $1; i++)); do e2e_key Right; done
}
choose_range 1

try() {  # RANGE DOWNS
  local range=$1 downs=$2 keys=() i
  for ((i = 0; i < downs; i++)); do keys+=(Down); done
  caret_to_top
  xdotool key --delay 0 "${keys[@]}" ctrl+g
  e2e_focus_titled "実行確認"
  e2e_key Return
  e2e_focus_main
  e2e_key ctrl+s
  sleep 0.3
  if [ "$range" = to-end ]; then
    e2e_expect_bytes "$NOTES" "$(marked $((downs + 1)) 6)"
  else
    e2e_expect_bytes "$NOTES" "$(marked 1 $((downs + 1)))"
  fi
  # Back to the text as loaded, without saving it under another name.
  e2e_key ctrl+alt+b
  e2e_focus_titled "オリジナルファイルの復活"
  e2e_key Return
  e2e_focus_titled "保存確認"
  e2e_key n
  e2e_focus_main
}

for downs in 3 1 4 2 5; do
  echo "-- 現在行以降, $downs down" >&2
  try to-end "$downs"
done

choose_range 2
for downs in 2 4 1 3 0; do
  echo "-- 現在行まで, $downs down" >&2
  try to-top "$downs"
done

e2e_key ctrl+q
e2e_wait_exit 0
echo "ok"
