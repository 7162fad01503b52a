# Steps the run tests share, on top of lib.sh.

# Waits for a window of the program titled as $1 says (a regular expression).
# xdotool joins search conditions with "or" unless told --all, so the title
# must be checked along with the program's pid.
runs_wait_titled() {
  for _ in $(seq 100); do
    xdotool search --all --pid "$HEMLET_PID" --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "no window titled $1"
}

# Starts the visible page's run with Ctrl+G and takes the confirmation's default Yes.
runs_run_confirmed() {
  e2e_key ctrl+g
  runs_wait_titled '^実行確認$'
  e2e_key Return
}

# Saves with Ctrl+S and ends the program with Ctrl+Q, expecting exit code 0.
runs_save_and_quit() {
  e2e_key ctrl+s
  e2e_key ctrl+q
  e2e_wait_exit 0
}
