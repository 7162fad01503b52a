#!/usr/bin/env bash
# A file whose name is not UTF-8 (Shift_JIS, as archives made on Windows hold
# them), named on the command line: a run, then Ctrl+S and Save As with the
# proposed name write its own bytes, and no file appears under the readable name.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/runs_lib.sh"

sjis=$'sjis\x93\xfa\x96\x7b.txt'   # "sjis日本.txt" in Shift_JIS
shown="sjis日本.txt"


# The folder holds exactly the names given (besides the program's own files).
expect_names() {
  local folder=$1 got want
  shift
  got=$(cd "$folder" && ls -A | grep -a -v -e '^hemlet$' -e '^hemlet.log$' -e '^histories.log$' | od -An -c)
  want=$(printf '%s\n' "$@" | od -An -c)
  [ "$got" = "$want" ] || fail "$folder holds:$got
expected:$want"
}

printf 'one\r\n' >"$E2E_TMP/$sjis"
e2e_start "$E2E_TMP/$sjis"
e2e_type '> '
runs_run_confirmed
e2e_key ctrl+s
e2e_expect_bytes "$E2E_TMP/$sjis" '> one\r\n'

# Save As proposes the readable name in the file's folder; taken unchanged, it
# is the same file, so the program asks before replacing it.
runs_run_confirmed
e2e_key ctrl+alt+s
dialog=$(e2e_wait_window '^保存するファイル名を入力して下さい$') || fail "no save dialog"
sleep 0.5
xdotool windowfocus --sync "$dialog"
e2e_key Return
# The question comes once the dialog has closed, under the dialog's title.
question=""
for _ in $(seq 50); do
  question=$(e2e_wait_window '^保存するファイル名を入力して下さい$') || break
  [ "$question" != "$dialog" ] && break
  question=""
  sleep 0.1
done
[ -n "$question" ] || fail "no question before replacing the file"
xdotool windowfocus --sync "$question"
e2e_key y
sleep 0.5
e2e_expect_bytes "$E2E_TMP/$sjis" '> > one\r\n'
xdotool windowfocus --sync "$E2E_WID"
e2e_key ctrl+q
e2e_wait_exit 0
expect_names "$E2E_TMP" "$sjis"
[ -e "$E2E_TMP/$shown" ] && fail "a file was written under the readable name"

# A relative name in a Shift_JIS folder, from the working folder.
folder=$'\x95\x5c'   # "表", whose second byte is a backslash
mkdir "$E2E_TMP/$folder"
printf 'two\r\n' >"$E2E_TMP/$folder/$sjis"
cd "$E2E_TMP" || fail "no test folder"
e2e_start "$folder/$sjis"
e2e_type '> '
runs_run_confirmed
e2e_key ctrl+s
e2e_key ctrl+q
e2e_wait_exit 0
e2e_expect_bytes "$E2E_TMP/$folder/$sjis" '> two\r\n'
expect_names "$E2E_TMP/$folder" "$sjis"
echo "ok"
