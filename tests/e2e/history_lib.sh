# Shared steps of the history's end-to-end tests (sourced after lib.sh).
#
# xdotool's --name patterns misjudge Japanese titles (a pattern such as
# "^実行確認$" also matches "Hemlet"), so windows are told apart here by
# comparing the whole title exactly.

# Waits for a visible window of the program titled exactly $1, other than the
# main window; prints its id.
e2e_wait_titled() {
  local w
  for _ in $(seq 100); do
    for w in $(xdotool search --pid "$HEMLET_PID" --onlyvisible --name '.' 2>/dev/null); do
      [ "$w" != "${E2E_WID:-}" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# Waits for the window titled $1 and gives it the keyboard; sets FOCUSED to its id.
e2e_focus_titled() {
  FOCUSED=$(e2e_wait_titled "$1") || fail "no window titled $1"
  xdotool windowfocus --sync "$FOCUSED" 2>/dev/null
  sleep 0.3
}

# Gives the keyboard back to the main window.
e2e_focus_main() {
  xdotool windowfocus --sync "$E2E_WID" 2>/dev/null
  sleep 0.2
}

# The number of visible windows the program shows.
e2e_visible_windows() {
  xdotool search --pid "$HEMLET_PID" --onlyvisible --name '.' 2>/dev/null | wc -l
}

# Waits until the main window is the only one shown: a box that was answered
# may stay mapped a moment longer on a busy machine, and a click meant for the
# main window would reach it instead.
e2e_wait_alone() {
  for _ in $(seq 100); do
    [ "$(e2e_visible_windows)" -le 1 ] && return 0
    sleep 0.1
  done
  fail "a box is still shown"
}
