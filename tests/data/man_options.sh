#!/usr/bin/env bash
# Every option a program's --help lists appears in its Japanese and its English
# manual page, so that the pages cannot fall behind the programs; --help fits
# a terminal of 80 columns; the English pages are plain ASCII, which every
# locale shows.
# Usage: man_options.sh HEMLET HEMLET_BATCH MAN_DIR (MAN_DIR/{ja,en}/NAME.1)
set -u
hemlet=${1:?path to hemlet}
batch=${2:?path to hemlet-batch}
man_dir=${3:?folder of the configured pages}
export LC_ALL=C.UTF-8 MANWIDTH=80
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The options a help text declares: the names in its option column (a line
# that starts with blanks and a "-") and in the brackets of its synopsis.
declared_options() {
  { grep -E '^ +-' <<<"$1" | sed -E 's/^ +//; s/ {2,}.*//'
    grep -oE '\[--?[[:alnum:]][-[:alnum:]]*' <<<"$1"
  } | grep -oE '(^|[^-[:alnum:]])--?[[:alnum:]][-[:alnum:]]*' | sed -E 's/^[^-]//' | sort -u
}

for program in "$hemlet" "$batch"; do
  name=$(basename "$program")
  help=$("$program" --help) || fail "$name --help failed"
  options=$(declared_options "$help")
  [ "$(wc -l <<<"$options")" -ge 3 ] || fail "$name --help declares only: $options"
  while IFS= read -r line; do
    width=$(printf '%s' "$line" | wc -L)
    [ "$width" -le 80 ] || fail "$name --help has a line of $width columns: $line"
  done <<<"$help"
  for lang in ja en; do
    page="$man_dir/$lang/$name.1"
    text=$(man -l "$page" 2>&1) || fail "man cannot render $page"
    while IFS= read -r option; do
      grep -qE -- "(^|[^-[:alnum:]])${option}([^-[:alnum:]]|$)" <<<"$text" ||
        fail "$lang/$name.1 does not mention $option, which $name --help lists"
    done <<<"$options"
  done
  LC_ALL=C grep -n '[^ -~]' "$man_dir/en/$name.1" && fail "en/$name.1 has characters beyond ASCII"
done
[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"
