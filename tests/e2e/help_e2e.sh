#!/usr/bin/env bash
# Without a help file, F1 asks whether to show the about box; Enter (Yes) shows it,
# a click on its icon retitles it, Enter closes it, and the program goes on.
source "$(dirname "$0")/lib.sh"

# The program looks beside itself (its private copy stands alone in $E2E_TMP),
# then in its installation's share/hemlet, then in the configured data folder: a Hemlet installed with this build's prefix
# would answer F1 with its guide instead of the question.
if [ -n "$BUILD_DIR" ] && [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
  datadir=$(sed -n 's/^CMAKE_INSTALL_DATADIR:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
  case $datadir in /*) ;; *) datadir="$prefix/${datadir:-share}" ;; esac
  for help in "$datadir/hemlet/hemlet.chm" "$datadir/hemlet/hemlet-help.html"; do
    [ -e "$help" ] && fail "$help is installed, so F1 opens it: uninstall it to run this test"
  done
fi
[ -e "$E2E_TMP/hemlet.chm" ] && fail "a help file lies beside the program copy"
# ... and in share/hemlet beside the copy's folder, as an installation would have it.
for help in "$E2E_TMP/../share/hemlet/hemlet.chm" "$E2E_TMP/../share/hemlet/hemlet-help.html"; do
  [ -e "$help" ] && fail "$help lies where an installation keeps its guide: remove it to run this test"
done

# A visible window of the program titled as $1 matches; prints its id. (xdotool's
# search ORs its conditions unless told --all: the pid alone would match any window.)
find_window() { xdotool search --all --pid "$HEMLET_PID" --onlyvisible --name "$1" 2>/dev/null | tail -1; }

wait_window() {
  local wid
  for _ in $(seq 100); do
    wid=$(find_window "$1")
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    sleep 0.1
  done
  return 1
}

wait_gone() {
  for _ in $(seq 100); do
    [ -z "$(find_window "$1")" ] && return 0
    sleep 0.1
  done
  return 1
}

focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; sleep 0.2; }

printf 'one\r\ntwo\r\n' >"$E2E_TMP/notes.txt"
e2e_start "$E2E_TMP/notes.txt"

e2e_key F1
question=$(wait_window "^ファイル不足$") || fail "F1 did not ask about the missing help file"
focus "$question"
e2e_key Return
about=$(wait_window "^バージョン情報$") || fail "Yes did not show the about box"
wait_gone "^ファイル不足$" || fail "the question stayed open"

# The icon sits in the box's top left corner.
xdotool mousemove --window "$about" 26 24 click 1
sleep 0.3
wait_window "^ソラミーネ～（はぁと）$" >/dev/null || fail "a click on the icon did not change the title"

focus "$about"
e2e_key Return
wait_gone "ソラミーネ|バージョン情報" || fail "Enter did not close the about box"

# The main window takes commands again.
focus "$E2E_WID"
e2e_key ctrl+q
e2e_wait_exit 0
echo "ok"
