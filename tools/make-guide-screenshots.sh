#!/usr/bin/env bash
# Makes the pictures of the user guide's tasks (data/help/guide-*.png), and
# the README's of a Shift_JIS and a UTF-8 file (docs/), from the built
# program, in an Xvfb of its own, driven through xdotool as a person drives
# it: each task opens its sample file, types its settings, runs and saves,
# and its picture is kept only when the saved bytes are what the task
# promises, so a window whose keys or fields have moved fails here instead of
# leaving a picture of something else. Run it again whenever the window changes.
#
# Usage: tools/make-guide-screenshots.sh [BUILD_DIR]   (default: build/, made by ./run or ./test)
# Needs Xvfb and xdotool (tools/setup.sh installs them) and ImageMagick's
# import, which takes the pictures; it is installed here when missing.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
out="$root/data/help"
[ -x "$build/hemlet" ] && [ -x "$build/hemlet-batch" ] ||
  { echo "no built hemlet and hemlet-batch in $build: run ./run or ./test first" >&2; exit 1; }

if ! command -v import >/dev/null; then
  source "$root/tools/setup.sh"
  set +e
  HEMLET_PACKAGES=(imagemagick)
  hemlet_install_missing || exit 1
fi

# A display of its own, so that nothing else on the screen gets into a picture.
xvfb_pid=""
for n in $(seq 130 199); do
  if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export HEMLET_TEST_DISPLAY=":$n"
    break
  fi
done
[ -n "$xvfb_pid" ] || { echo "no free X display between :130 and :199" >&2; exit 1; }
for _ in $(seq 50); do xdpyinfo -display "$HEMLET_TEST_DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done

# The steps of the end-to-end tests: e2e_start, e2e_key, e2e_type, fail, ...
source "$root/tests/e2e/lib.sh" "$build/hemlet" "$build"
source "$root/tests/e2e/runs_lib.sh"
trap 'e2e_cleanup; kill "$xvfb_pid" 2>/dev/null' EXIT

# The sample files sit in a folder of their own, named as a person names them;
# the window shows the name as given.
work="$E2E_TMP/文書"
mkdir -p "$work"
cd "$work" || exit 1

# Writes the code page 932 bytes of the UTF-8 text on standard input, lines
# ending in CR LF, into file $1.
sjis() { sed 's/$/\r/' | iconv -f UTF-8 -t CP932 >"$1"; }

# Fails unless file $1 holds the bytes that sjis makes of the text on standard input.
expect_text() {
  sjis "$E2E_TMP/expected"
  cmp -s "$1" "$E2E_TMP/expected" || fail "$1 is not what the task gives:
$(iconv -f CP932 -t UTF-8 "$1" | sed -n l)"
}

# Takes the picture $1 of the main window and, on top of it, of the other
# windows given (a question box), as one sees them together.
picture() {
  local name=$1 x0=99999 y0=99999 x1=0 y1=0 wid X Y WIDTH HEIGHT SCREEN
  shift
  sleep 0.5
  for wid in "$E2E_WID" "$@"; do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    ((X < x0)) && x0=$X
    ((Y < y0)) && y0=$Y
    ((X + WIDTH > x1)) && x1=$((X + WIDTH))
    ((Y + HEIGHT > y1)) && y1=$((Y + HEIGHT))
  done
  import -display "$DISPLAY" -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$out/$name.png" ||
    fail "import could not take $name.png"
  echo "made $out/$name.png"
}

# The focus starts in the head string of the addition page; three Tabs (past
# its history button and the end's check box) lead to the end string.
to_end_string() { e2e_key Tab Tab Tab; }
# On the deletion page (Ctrl+Alt+D), one Tab leads to the head's count field.
to_head_count() { e2e_key Tab; }
# 空行(&K) and 空行を削除(&K): one press ticks the box.
tick_empty_lines() { e2e_key alt+k; }

# Presses key $2 in the box $1, then gives the main window the keys again
# (without a window manager, X moves the focus only when told).
answer() {
  xdotool windowfocus --sync "$1"
  e2e_key "$2"
  xdotool windowfocus --sync "$E2E_WID"
}

task_quote() {
  sjis メール.txt <<'TEXT'
山田様

お世話になっております。
明日の打ち合わせは 10 時からでお願いします。

佐藤
TEXT
  e2e_start メール.txt
  e2e_type '> '
  runs_run_confirmed
  picture guide-quote
  runs_save_and_quit
  expect_text メール.txt <<'TEXT'
> 山田様
> 
> お世話になっております。
> 明日の打ち合わせは 10 時からでお願いします。
> 
> 佐藤
TEXT
}

task_tags() {
  sjis 品目.txt <<'TEXT'
りんご

みかん
ぶどう
TEXT
  e2e_start 品目.txt
  e2e_type '<li>'
  to_end_string
  e2e_type '</li>'
  tick_empty_lines  # 除外：空行
  runs_run_confirmed
  picture guide-tags
  runs_save_and_quit
  expect_text 品目.txt <<'TEXT'
<li>りんご</li>

<li>みかん</li>
<li>ぶどう</li>
TEXT
}

task_columns() {
  sjis 記録.txt <<'TEXT'
20261201 0930 東京 会議
20261202 1400 大阪 出張
20261203 1015 名古屋 研修
TEXT
  e2e_start 記録.txt
  e2e_key ctrl+alt+d
  to_head_count
  e2e_type '14'  # the date, the time and their blanks: 14 bytes
  runs_run_confirmed
  picture guide-columns
  runs_save_and_quit
  expect_text 記録.txt <<'TEXT'
東京 会議
大阪 出張
名古屋 研修
TEXT
}

task_empty_lines() {
  sjis 議事録.txt <<'TEXT'
議題


1. 予算

2. 日程


以上
TEXT
  e2e_start 議事録.txt
  e2e_key ctrl+alt+d
  e2e_key alt+l  # 行頭から削除: off
  tick_empty_lines  # 空行を削除
  runs_run_confirmed
  picture guide-empty-lines
  runs_save_and_quit
  expect_text 議事録.txt <<'TEXT'
議題
1. 予算
2. 日程
以上
TEXT
}

# A run saved by mistake, then brought back with 救済 (Ctrl+Alt+B).
task_kyusai() {
  sjis 名簿.txt <<'TEXT'
  青木  一郎
  石田  花子
TEXT
  cp 名簿.txt "$E2E_TMP/original"
  e2e_start 名簿.txt
  e2e_key ctrl+alt+d
  to_head_count
  e2e_type '6'
  runs_run_confirmed
  e2e_key ctrl+s
  e2e_key ctrl+alt+b
  box=$(e2e_wait_window '^オリジナルファイルの復活$') || fail "救済 asked nothing"
  picture guide-kyusai "$box"
  answer "$box" Return                       # はい: back to the text as loaded
  box=$(e2e_wait_window '^保存確認$') || fail "救済 did not offer to save"
  answer "$box" alt+n                        # いいえ: not under another name now
  runs_save_and_quit
  cmp -s 名簿.txt "$E2E_TMP/original" || fail "救済 did not bring back the text as loaded"
}

# hemlet-batch gives a hundred files what the window gives one.
task_batch() {
  mkdir -p 原稿
  for i in $(seq -w 1 100); do
    printf '第%s回の記録\n本文です。\n' "$i" | sjis "原稿/記録$i.txt"
  done
  "$build/hemlet-batch" add --head '> ' --quiet 原稿/*.txt || fail "hemlet-batch failed"
  e2e_start 原稿/記録042.txt
  picture guide-batch
  e2e_key ctrl+q
  e2e_wait_exit 0
  expect_text 原稿/記録100.txt <<'TEXT'
> 第100回の記録
> 本文です。
TEXT
}

# The README's pictures: a Shift_JIS file on the deletion page, and a UTF-8
# file with LF breaks as Linux tools write it; each saved unchanged keeps its
# bytes.
task_readme() {
  sjis sample.txt <<'TEXT'
買い物リスト
   牛乳　２本
卵

表示ソフト￥設定
パン
TEXT
  cp sample.txt "$E2E_TMP/original"
  e2e_start sample.txt
  e2e_key ctrl+alt+d
  out="$root/docs" picture screenshot
  e2e_key ctrl+q
  e2e_wait_exit 0

  printf '%s\n' '#!/bin/sh' '# 毎朝のバックアップ' 'rsync -a ~/文書/ /mnt/控え/' 'echo "完了しました"' >backup.sh
  cp backup.sh "$E2E_TMP/original-utf8"
  e2e_start backup.sh
  out="$root/docs" picture screenshot-utf8
  e2e_key ctrl+s
  e2e_key ctrl+q
  e2e_wait_exit 0
  cmp -s sample.txt "$E2E_TMP/original" || fail "the Shift_JIS sample changed"
  cmp -s backup.sh "$E2E_TMP/original-utf8" || fail "the UTF-8 sample did not keep its bytes: $(od -c backup.sh)"
}

task_quote
task_tags
task_columns
task_empty_lines
task_kyusai
task_batch
task_readme
echo "ok: the pictures of the guide and the README are made"
