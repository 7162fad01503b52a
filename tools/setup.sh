# Sourced by ./run and ./test: installs what is missing, then configures and builds into build/.
set -euo pipefail

HEMLET_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-translations-l10n libqt6svg6 libqscintilla2-qt6-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool x11-utils fonts-ipafont-gothic
  desktop-file-utils appstream man-db dpkg-dev mawk clang-format
)

hemlet_install_missing() {
  local missing=()
  for p in "${HEMLET_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

hemlet_build() {
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  # CI (CI=true) treats every compiler warning as an error.
  local werror=OFF
  [ -n "${CI:-}" ] && werror=ON
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEMLET_WERROR=$werror >/dev/null
  cmake --build build -j"$jobs"
}
