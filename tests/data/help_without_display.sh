#!/usr/bin/env bash
# hemlet --help and --version answer on standard output, with no display at
# all, and exit 0; a file of that name is opened instead (see the e2e test of
# option-like names), which needs the display this test does not have.
set -u
hemlet=${1:?path to hemlet}
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
dir=$(mktemp -d) && cd "$dir" || exit 1
trap 'rm -rf "$dir"' EXIT
failed=0
for option in --help -h --version; do
  out=$("$hemlet" "$option" 2>err); code=$?
  [ "$code" -eq 0 ] || { echo "FAIL: hemlet $option exited $code: $(cat err)" >&2; failed=1; }
  [ -s err ] && { echo "FAIL: hemlet $option wrote to standard error: $(cat err)" >&2; failed=1; }
  case $option in
    --version) want='^hemlet [0-9]+\.[0-9]+$' ;;
    *) want='^使い方: hemlet ' ;;
  esac
  [[ $(head -1 <<<"$out") =~ $want ]] || { echo "FAIL: hemlet $option printed: $out" >&2; failed=1; }
done
# Full standard output is an error the caller should see.
if [ -w /dev/full ]; then
  "$hemlet" --help >/dev/full 2>/dev/null && { echo "FAIL: hemlet --help >/dev/full exited 0" >&2; failed=1; }
fi
[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"
