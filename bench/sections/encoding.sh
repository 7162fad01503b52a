# Section "encoding": how often the UTF-8 guess takes code page 932 for UTF-8,
# on the benchmark corpus (made in memory by the program itself) and on
# generated Japanese, whole files and single lines; the target is no false
# alarm there. Also the guess's speed on the corpus in UTF-8.
#
# bench/run sources this file and calls: section_encoding BUILD_DIR CORPUS_FILE
# Alone: bash bench/sections/encoding.sh [BUILD_DIR]

section_encoding() {  # BUILD_DIR [CORPUS_FILE, unused]
  local build=$1
  if declare -F need > /dev/null; then need encoding_guess_bench; fi
  "$build/bench/encoding_guess_bench"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -u
  section_encoding "${1:-build}"
fi
