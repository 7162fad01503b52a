#!/usr/bin/env bash
# Typing in the editor: the time of a typed character with its status refresh
# in the 1,000,000-line corpus and in a ten-line text (target: the ratio at most 2),
# at the end of a single line of 1 MB (target under 50 ms), then the same with
# accessibility active.
# Sourced by bench/run; also runs alone: bench/sections/typing.sh [BUILD_DIR]

section_typing() {  # BUILD_DIR [CORPUS_FILE, unused: the benchmark makes its text in memory]
  local build=${1:-build}
  cmake --build "$build" -j2 --target typing_gui_bench >/dev/null
  echo "== typing (offscreen window, medians of 300 keystrokes, better of two passes)"
  # Qt's notes about the offscreen platform are no results.
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/typing_gui_bench" \
    2> >(grep -v -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' >&2)
  # With accessibility active, as when a screen reader listens: the offscreen
  # platform has no accessibility, so this runs in an X window, on
  # HEMLET_TEST_DISPLAY or on an Xvfb of its own.
  echo "== typing with accessibility active (X window, same figures)"
  local display=${HEMLET_TEST_DISPLAY:-} xvfb=""
  if [ -z "$display" ] && command -v Xvfb >/dev/null; then
    display=:$((200 + RANDOM % 300))
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
  fi
  if [ -z "$display" ]; then
    echo "typing: accessibility active: not measured, no X display and no Xvfb"
    return 0
  fi
  # A session bus of its own with the accessibility bus on it, as a desktop
  # with a screen reader has; Qt's bridge then turns accessibility on.
  local launcher="" candidate
  for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
  done
  DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LAUNCHER="$launcher" BENCH="$build/bench/typing_gui_bench" \
    dbus-run-session -- bash -c '
      [ -z "$LAUNCHER" ] || { "$LAUNCHER" --launch-immediately & launcher=$!; sleep 1; }
      "$BENCH" --accessible; status=$?
      [ -z "${launcher:-}" ] || kill "$launcher" 2>/dev/null
      exit $status' \
    2> >(grep -v -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' -e 'AT-SPI' -e 'QDBus' -e 'dbus' >&2) || true
  [ -z "$xvfb" ] || kill "$xvfb"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  cd "$(dirname "$0")/../.."
  section_typing "${1:-build}"
fi
