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
