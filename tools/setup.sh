# Sourced by ./run and ./test: installs what is missing, then configures and builds into build/.
set -euo pipefail

HEMLET_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-translations-l10n libqt6svg6 libqscintilla2-qt6-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool x11-utils openbox fonts-ipafont-gothic
  desktop-file-utils appstream appstream-util man-db dpkg-dev lintian mawk patch clang-format
)

# How long apt-get waits for another program (an update notifier, an unattended
# upgrade) to let go of the package manager's locks, instead of stopping.
HEMLET_APT_LOCK_WAIT=${HEMLET_APT_LOCK_WAIT:-600}

# apt-get with its arguments, waiting for the locks: dpkg's through
# DPkg::Lock::Timeout, and the package lists' (apt-get update), which that
# setting does not cover, by trying again while apt-get says it is held.
hemlet_apt_get() {
  local deadline=$((SECONDS + HEMLET_APT_LOCK_WAIT)) errors rc sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  errors=$(mktemp)
  while :; do
    rc=0
    "${sudo[@]}" apt-get -o "DPkg::Lock::Timeout=$HEMLET_APT_LOCK_WAIT" "$@" 2>"$errors" || rc=$?
    cat "$errors" >&2
    if [ "$rc" -ne 0 ] && grep -q "Could not get lock" "$errors" && [ "$SECONDS" -lt "$deadline" ]; then
      echo "Waiting for another program to let go of the package manager..." >&2
      sleep 5
      continue
    fi
    rm -f "$errors"
    return "$rc"
  done
}

hemlet_install_missing() {
  local missing=()
  for p in "${HEMLET_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  hemlet_apt_get update -qq
  DEBIAN_FRONTEND=noninteractive hemlet_apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# Builds the given targets (by default everything: programs, tests, benchmarks).
hemlet_build() {
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  # CI (CI=true) treats every compiler warning as an error.
  local werror=OFF
  [ -n "${CI:-}" ] && werror=ON
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEMLET_WERROR=$werror >/dev/null
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build build -j"$jobs" "${targets[@]}"
}
