#!/usr/bin/env bash
# Installed into a prefix other than the configured one, the program finds its
# guide from bin/ (F1 hands share/hemlet/hemlet-help.html to the desktop), and
# without any opener on the desktop F1 says so in a box instead of nothing.
source "$(dirname "$0")/lib.sh"

[ -n "$BUILD_DIR" ] && [ -f "$BUILD_DIR/cmake_install.cmake" ] || fail "no build folder to install from"
prefix="$E2E_TMP/elsewhere"
cmake --install "$BUILD_DIR" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 || { cat "$E2E_TMP/install.log" >&2; fail "cmake --install failed"; }
for file in bin/hemlet bin/hemlet-batch share/hemlet/hemlet-help.html \
  share/man/man1/hemlet.1.gz share/man/man1/hemlet-batch.1.gz \
  share/man/ja/man1/hemlet.1.gz share/man/ja/man1/hemlet-batch.1.gz \
  share/metainfo/invalid.hemlet.hemlet.metainfo.xml share/applications/invalid.hemlet.hemlet.desktop \
  share/icons/hicolor/scalable/apps/hemlet.svg share/doc/hemlet/copyright share/doc/hemlet/changelog.Debian.gz; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
# Every picture the guide shows is installed beside it.
for picture in $(grep -o '<img src="[^"]*"' "$prefix/share/hemlet/hemlet-help.html" | sed 's/<img src="//; s/"$//'); do
  [ -f "$prefix/share/hemlet/$picture" ] || fail "the guide shows $picture, which is not installed"
done
[ "$("$prefix/bin/hemlet-batch" --version)" = "hemlet-batch 1.00" ] || fail "the installed hemlet-batch does not run"

# The desktop's opener, as the program finds it: the first xdg-open on its PATH.
mkdir -p "$E2E_TMP/opener" "$E2E_TMP/no-opener"
cat >"$E2E_TMP/opener/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$E2E_TMP/opened"
EOF
chmod +x "$E2E_TMP/opener/xdg-open"
# e2e_start runs \$E2E_TMP/hemlet: here the installed program, with the PATH a test picks.
# Installed, it keeps its history in the user's data folder: the test's own.
cat >"$E2E_TMP/hemlet" <<EOF
#!/bin/sh
PATH="\$HEMLET_PATH" XDG_DATA_HOME="$E2E_TMP/data" exec "$prefix/bin/hemlet" "\$@"
EOF
chmod +x "$E2E_TMP/hemlet"

printf 'one\r\ntwo\r\n' >"$E2E_TMP/notes.txt"

export HEMLET_PATH="$E2E_TMP/opener"
e2e_start "$E2E_TMP/notes.txt"
e2e_key F1
for _ in $(seq 50); do [ -s "$E2E_TMP/opened" ] && break; sleep 0.1; done
[ "$(cat "$E2E_TMP/opened" 2>/dev/null)" = "file://$prefix/share/hemlet/hemlet-help.html" ] ||
  fail "F1 handed over '$(cat "$E2E_TMP/opened" 2>/dev/null)' instead of the installed guide"
e2e_key ctrl+q
e2e_wait_exit 0

export HEMLET_PATH="$E2E_TMP/no-opener"
e2e_start "$E2E_TMP/notes.txt"
e2e_key F1
box=$(e2e_wait_window "^起動失敗$") || fail "F1 without an opener showed no box"
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
# Enter closes it; while it were open, Ctrl+Q would not reach the main window.
e2e_key Return
xdotool windowactivate --sync "$E2E_WID" 2>/dev/null || xdotool windowfocus --sync "$E2E_WID"
e2e_key ctrl+q
e2e_wait_exit 0
[ -f "$E2E_TMP/data/hemlet/histories.log" ] || fail "the installed program kept no history in the user's data folder"
[ ! -e "$prefix/bin/histories.log" ] || fail "the installed program wrote histories.log beside itself"
echo "ok"
