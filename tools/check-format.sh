#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what clang-format makes
# of it (.clang-format at the top); prints the differences.
cd "$(dirname "$0")/.." || exit 2
command -v clang-format >/dev/null || { echo "clang-format is not installed (tools/setup.sh installs it)" >&2; exit 2; }
mapfile -t files < <(find src tests bench -name '*.cpp' -o -name '*.h' | sort)
clang-format --dry-run --Werror "${files[@]}"
