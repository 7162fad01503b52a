# Shared steps of the end-to-end tests: the real program in a real X window.
# Usage in a test: source "$(dirname "$0")/lib.sh"; then e2e_start FILE...; e2e_key ctrl+q; e2e_wait_exit
set -u

HEMLET_BIN=${1:?path to hemlet}
BUILD_DIR=${2:-}
export DISPLAY=${HEMLET_TEST_DISPLAY:-${DISPLAY:-}}
if [ -z "$DISPLAY" ] || ! xdpyinfo >/dev/null 2>&1; then
  echo "no X display (./test starts Xvfb and sets HEMLET_TEST_DISPLAY)" >&2
  exit 1
fi
unset QT_QPA_PLATFORM
export LANG=C.UTF-8 LC_ALL=C.UTF-8

E2E_TMP=$(mktemp -d)
# The program keeps its history beside itself: run a private copy in the test's folder.
cp "$HEMLET_BIN" "$E2E_TMP/hemlet"
HEMLET_PID=""
E2E_WID=""

e2e_cleanup() {
  [ -n "$HEMLET_PID" ] && kill "$HEMLET_PID" 2>/dev/null
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -s "$E2E_TMP/hemlet.log" ] && { echo "--- the program's output:" >&2; cat "$E2E_TMP/hemlet.log" >&2; }
  exit 1
}

# Starts the program with the given arguments and waits for its main window.
# A program that ended before showing any window is started once more: a busy
# Xvfb now and then refuses a new client, and Qt gives up at once when it does.
e2e_start() {
  local attempt
  for attempt in 1 2; do
    "$E2E_TMP/hemlet" "$@" >"$E2E_TMP/hemlet.log" 2>&1 &
    HEMLET_PID=$!
    if E2E_WID=$(e2e_wait_window "^Hemlet$"); then
      break
    fi
    if [ "$attempt" -eq 1 ] && ! kill -0 "$HEMLET_PID" 2>/dev/null; then
      echo "warning: the program ended before showing a window; starting it again. Its output:" >&2
      cat "$E2E_TMP/hemlet.log" >&2
      HEMLET_PID=""
      sleep 1
      continue
    fi
    fail "no window titled Hemlet"
  done
  xdotool windowactivate --sync "$E2E_WID" 2>/dev/null || xdotool windowfocus --sync "$E2E_WID"
  sleep 0.3
}

# Waits for a visible window of the program whose title matches the bash
# regular expression $1; prints its id. (xdotool's own title search does not
# match Japanese titles reliably, so titles are compared here.)
e2e_wait_window() {
  local wid name
  for _ in $(seq 150); do
    kill -0 "$HEMLET_PID" 2>/dev/null || return 1
    for wid in $(xdotool search --all --pid "$HEMLET_PID" --onlyvisible --name '' 2>/dev/null); do
      name=$(xdotool getwindowname "$wid" 2>/dev/null) || continue
      if [[ $name =~ $1 ]]; then echo "$wid"; return 0; fi
    done
    sleep 0.1
  done
  return 1
}

e2e_key() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }
e2e_type() { xdotool type --delay 40 "$1"; sleep 0.3; }

# Waits for the program to end; fails unless its exit code is $1 (default 0).
e2e_wait_exit() {
  local want=${1:-0} code
  for _ in $(seq 100); do
    kill -0 "$HEMLET_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$HEMLET_PID" 2>/dev/null && fail "the program did not end"
  wait "$HEMLET_PID"; code=$?
  HEMLET_PID=""
  [ "$code" -eq "$want" ] || fail "exit code $code, expected $want"
}

# Compares a file's bytes with the bytes printf makes of $2.
e2e_expect_bytes() {
  local got want
  got=$(od -An -tx1 -v "$1")
  want=$(printf "$2" | od -An -tx1 -v)
  [ "$got" = "$want" ] || fail "$1 holds:$got
expected:$want"
}
