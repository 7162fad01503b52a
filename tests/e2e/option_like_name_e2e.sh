#!/usr/bin/env bash
# A file whose name looks like one of Qt's options ("-reverse") or like the
# program's own "--help" is opened as that file, as is one named after "--":
# a run and Ctrl+S change its bytes.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/runs_lib.sh"

cd "$E2E_TMP" || fail "no test folder"
for args in "-reverse" "--help" "-- --style"; do
  name=${args##* }
  printf 'one\r\n' >"$E2E_TMP/$name"
  # shellcheck disable=SC2086 # the arguments are meant to split
  e2e_start $args
  e2e_type '> '
  runs_run_confirmed
  runs_save_and_quit
  e2e_expect_bytes "$E2E_TMP/$name" '> one\r\n'
done
echo "ok"
