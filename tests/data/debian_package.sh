#!/usr/bin/env bash
# The Debian package as a distribution would take it: built with the
# distribution's flags (tools/make-deb.sh), lintian finds no error and no
# warning (nor the hardening and stripping it reports only as information),
# and the package installs, works and removes for real.
# Usage: debian_package.sh SOURCE_DIR WORK_DIR
set -u
source_dir=${1:?source folder}
work=${2:?work folder}
fail() { echo "FAIL: $*" >&2; exit 1; }
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }

command -v lintian >/dev/null || { echo "SKIP: lintian is not installed (tools/setup.sh installs it)"; exit 0; }

werror=OFF
[ -n "${CI:-}" ] && werror=ON
deb=$("$source_dir/tools/make-deb.sh" "$work" -DHEMLET_WERROR=$werror) || fail "the package did not build"
[ -f "$deb" ] || fail "make-deb.sh named no package: '$deb'"
echo "built $deb"

# -I shows the informational tags too, --pedantic the pedantic ones; only
# errors and warnings fail the package, and the informational tags that say
# it was built without the distribution's hardening or stripping.
report=$(lintian -I -E --pedantic --fail-on none "$deb" 2>&1)
echo "--- lintian -I -E --pedantic:"
echo "$report"
grep -E '^[EW]: ' <<<"$report" && fail "lintian reports errors or warnings"
grep -E 'hardening-no-|binary-has-unneeded-section|debug-file-with-no-debug-symbols|unstripped' <<<"$report" &&
  fail "the programs are not built or stripped as a distribution builds them"

# Installed for real, unless this system has a hemlet package of its own,
# which the test must not replace or remove.
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || { echo "SKIP: installing the package needs root or sudo without a password"; exit 0; }
  sudo=(sudo -n)
fi
if dpkg-query -W -f='${Status}' hemlet 2>/dev/null | grep -q "installed"; then
  echo "SKIP: a hemlet package is installed already; the test leaves it alone"
  exit 0
fi
installed=0
remove() { [ "$installed" -eq 1 ] && apt_get remove hemlet >/dev/null 2>&1; }
trap remove EXIT
apt_get install --no-install-recommends "$deb" || fail "apt-get install failed"
installed=1

version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
[ "$(/usr/bin/hemlet --version)" = "hemlet $upstream" ] || fail "hemlet --version: $(/usr/bin/hemlet --version 2>&1)"
[ "$(/usr/bin/hemlet-batch --version)" = "hemlet-batch $upstream" ] || fail "hemlet-batch --version: $(/usr/bin/hemlet-batch --version 2>&1)"
/usr/bin/hemlet --help | grep -q '^使い方: hemlet ' || fail "the installed hemlet prints no usage"
# man finds the Japanese pages for a Japanese locale and the English ones elsewhere.
for name in hemlet hemlet-batch; do
  [ "$(man -L ja_JP.UTF-8 -w "$name")" = "/usr/share/man/ja/man1/$name.1.gz" ] ||
    fail "man -L ja finds $(man -L ja_JP.UTF-8 -w "$name" 2>&1) for $name"
  [ "$(LC_ALL=C man -L C -w "$name")" = "/usr/share/man/man1/$name.1.gz" ] ||
    fail "man -L C finds $(LC_ALL=C man -L C -w "$name" 2>&1) for $name"
done
desktop=$(dpkg -L hemlet | grep '^/usr/share/applications/.*\.desktop$') || fail "no desktop entry installed"
metainfo=$(dpkg -L hemlet | grep '^/usr/share/metainfo/.*\.metainfo\.xml$') || fail "no AppStream file installed"
[ "$(basename "$desktop" .desktop)" = "$(basename "$metainfo" .metainfo.xml)" ] ||
  fail "the desktop entry $desktop and the AppStream file $metainfo differ in id"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  fail "$metainfo does not launch $(basename "$desktop")"

files=$(dpkg -L hemlet | while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done)
apt_get remove hemlet || fail "apt-get remove failed"
installed=0
while IFS= read -r f; do
  [ -e "$f" ] && fail "$f is still there after the package was removed"
done <<<"$files"
echo "ok"
