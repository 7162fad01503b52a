#!/usr/bin/env bash
# The progress dialog iconified during a run, under a window manager that
# draws an iconify button on every dialog (openbox, which iconifies the main
# window with it): the program comes back by itself, the run ends, and the
# main window is on the screen, not iconic, and takes keys.
# A display of its own, since a window manager would change every other test's windows.
HEMLET_TEST_DISPLAY=""
xvfb_pid=""
wm_pid=""
for n in $(shuf -i 130-199); do
  [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do xdpyinfo -display ":$n" >/dev/null 2>&1 && break; sleep 0.1; done
  if kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo -display ":$n" >/dev/null 2>&1; then
    HEMLET_TEST_DISPLAY=":$n"
    break
  fi
  xvfb_pid=""
done
[ -n "$HEMLET_TEST_DISPLAY" ] || { echo "FAIL: no free X display between :130 and :199" >&2; exit 1; }
export HEMLET_TEST_DISPLAY
command -v openbox >/dev/null || { kill "$xvfb_pid"; echo "FAIL: openbox is not installed (tools/setup.sh installs it)" >&2; exit 1; }
DISPLAY=$HEMLET_TEST_DISPLAY openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/runs_lib.sh"
trap 'e2e_cleanup; kill "$wm_pid" "$xvfb_pid" 2>/dev/null' EXIT
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# "Iconic" or "Normal", and whether the window manager marks it hidden.
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
hidden() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
# The window manager's list of top-level windows is short: a window whose
# title matches the regular expression $1 is found in it quickly.
top_window() {
  local wid
  for _ in $(seq 300); do
    for wid in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
      mapped "$wid" && [[ $(xdotool getwindowname "$wid" 2>/dev/null) =~ $1 ]] && { echo $((wid)); return 0; }
    done
    sleep 0.01
  done
  return 1
}

# Enough lines that a run lasts a while (a fraction of a second).
seq 1 5000000 | sed 's/$/\r/' >"$E2E_TMP/long.txt"
e2e_start "$E2E_TMP/long.txt"
e2e_type 'x'

# The fast-mode question holds the run for as long as it is open. Alt+S
# must reach the dialog while the run goes on; a run that ended first is
# started again.
DIALOG=""
held=""
for attempt in 1 2 3 4 5; do
  e2e_key ctrl+g
  runs_wait_titled '^実行確認$'
  # Straight on to the dialog: the run may last less than a second.
  xdotool key --clearmodifiers Return
  if ! DIALOG=$(top_window '^処理中'); then
    echo "the run ended before its dialog was seen (attempt $attempt)" >&2
    continue
  fi
  # The window manager gives the dialog the focus as it maps it.
  for _ in $(seq 300); do
    [ $(($(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*'))) = "$DIALOG" ] && break
    sleep 0.005
  done
  xdotool key alt+s
  if QUESTION=$(top_window '^高速処理モード確認$'); then
    held=1
    break
  fi
  echo "the run ended before Alt+S reached it (attempt $attempt)" >&2
done
[ -n "$held" ] || fail "no run lasted long enough for the fast-mode question"

xdotool windowminimize "$DIALOG"
# The window manager takes the main window with it; the program brings both back.
sleep 0.5
for _ in $(seq 50); do
  [ "$(wm_state "$E2E_WID")" = Normal ] && ! hidden "$E2E_WID" && [ "$(wm_state "$DIALOG")" = Normal ] && break
  sleep 0.1
done
[ "$(wm_state "$DIALOG")" = Normal ] || fail "the progress dialog stayed iconified"
[ "$(wm_state "$E2E_WID")" = Normal ] || fail "the main window stayed iconified during the run"

# No to the question: the run goes on to its end.
xdotool windowactivate --sync "$QUESTION" 2>/dev/null
e2e_key Escape
for _ in $(seq 100); do mapped "$DIALOG" || break; sleep 0.1; done
mapped "$DIALOG" && fail "the run did not end"
[ "$(wm_state "$E2E_WID")" = Normal ] || fail "the main window is iconic after the run"
hidden "$E2E_WID" && fail "the main window is hidden after the run"

# Its keys work: save and quit.
runs_save_and_quit
# A run that ended before Alt+S added its x too.
[[ $(head -c 8 "$E2E_TMP/long.txt") =~ ^x+1$'\r' ]] || fail "the run's result was not saved"
echo "ok"
