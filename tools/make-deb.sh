#!/usr/bin/env bash
# Builds the Debian package as a distribution builds one: a build of its own
# with the distribution's compiler and linker flags (dpkg-buildflags, with every
# hardening feature), without tests or benchmarks, then cpack -G DEB.
# Prints the path of the package; the build's output goes to standard error.
# Usage: tools/make-deb.sh [BUILD_DIR [CMAKE_OPTION...]]   (default: build-deb/)
#   e.g. tools/make-deb.sh build-deb -DHEMLET_WEB_URL=https://... -DHEMLET_MAIL_ADDRESS=...
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$source_dir/build-deb}")
shift || true
# dpkg-buildflags maps the folder it runs in out of the debug information.
cd "$source_dir"
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake takes CXXFLAGS and LDFLAGS from the environment when it creates its
# cache; the preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's.
export CXXFLAGS="$CPPFLAGS $CXXFLAGS" LDFLAGS
rm -f "$build_dir/CMakeCache.txt"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DHEMLET_BENCH=OFF "$@" >&2
cmake --build "$build_dir" -j"$(nproc 2>/dev/null || echo 2)" >&2
packed=$(cd "$build_dir" && cpack -G DEB)
echo "$packed" >&2
# "CPack: - package: /path/hemlet_1.00-1_amd64.deb generated."
sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$packed"
