#!/usr/bin/env bash
# test-package.sh: builds the Debian package from the already-built tree in
# build/ (cpack -G DEB), checks it with lintian and the desktop validators,
# installs it with apt-get, runs the installed programs (kestrovanda-cli on the
# installed example, kestrovanda --version, kestrovanda offscreen with a plan
# that it must open) and removes the package again.
# A machine where kestrovanda is installed already keeps its installation: the
# package is then checked but neither installed nor removed. Skips, saying so,
# only when the packaging tools cannot be installed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

say() { echo "test-package.sh: $*"; }
skip() {
    say "SKIPPED: $*"
    exit 0
}
fail() {
    say "FAILED: $*" >&2
    exit 1
}

scripts/install-deps.sh core ui package || skip "could not install the packaging tools"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# The package installs under /usr, and the paths built into the programs must
# say so; a tree configured for another prefix is configured again.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja >/dev/null
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' build/CMakeCache.txt)
[ "$prefix" = /usr ] || cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build -j "$jobs"

say "building the package"
rm -rf build/packages
(cd build && cpack -G DEB >/dev/null 2>&1) || fail "cpack -G DEB"
deb=$(ls build/packages/kestrovanda_*.deb)
[ "$(echo "$deb" | wc -l)" = 1 ] || fail "expected one package, found: $deb"

say "$(basename "$deb"): $(du -k "$deb" | cut -f1) KiB"
dpkg-deb --field "$deb" Package Version Architecture Section Installed-Size Depends | sed 's/^/  /'

say "lintian"
# (As root lintian says it should not run as root; that line is no finding.)
lintian_status=0
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
lintian_out=$(echo "$lintian_out" | grep -v 'running with root privileges' || true)
if [ "$lintian_status" -ne 0 ] || [ -n "$lintian_out" ]; then
    echo "$lintian_out"
    fail "lintian reported the lines above (status $lintian_status)"
fi
say "lintian: no error, no warning"

# The desktop files as the package holds them.
unpacked=build/packages/unpacked
dpkg-deb -x "$deb" "$unpacked"
say "desktop-file-validate, appstreamcli validate --no-net"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
mimes=$(mktemp -d)
mkdir -p "$mimes/packages"
cp "$unpacked"/usr/share/mime/packages/*.xml "$mimes/packages/"
update-mime-database "$mimes" 2>/dev/null
grep -q 'application/x-kestrovanda-plan' "$mimes/magic" || fail "the plan type has no content magic"
rm -rf "$mimes"

if dpkg-query -W -f='${Status}' kestrovanda 2>/dev/null | grep -q 'install ok installed'; then
    say "kestrovanda is installed on this machine already: not installing the package over it"
    exit 0
fi
if [ -n "$SUDO" ] && ! sudo -n true 2>/dev/null; then
    skip "installing the package needs root or sudo"
fi

say "installing the package"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$root/$deb" >/dev/null
remove() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq kestrovanda >/dev/null 2>&1 || true; }
trap remove EXIT

work=$(mktemp -d)
example=/usr/share/kestrovanda/examples/couple-62.ini
[ -f "$example" ] || fail "$example was not installed"
[ -f "/usr/share/kestrovanda/Zelvaron Help.pdf" ] || fail "the user guide was not installed"
desktop-file-validate /usr/share/applications/org.example.kestrovanda.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.example.kestrovanda.metainfo.xml >/dev/null

say "the installed kestrovanda-cli on the installed example"
(cd "$work" && /usr/bin/kestrovanda-cli run "$example" >installed.txt)
(cd "$work" && "$root/build/cli/kestrovanda-cli" run "$example" >built.txt)
grep -q '^Mode 2: ' "$work/installed.txt" || fail "no success rates from the installed kestrovanda-cli"
cmp -s "$work/installed.txt" "$work/built.txt" || fail "the installed kestrovanda-cli differs from the built one"

say "the installed kestrovanda --version"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/kestrovanda --version)
expected="kestrovanda $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)"
[ "$version" = "$expected" ] || fail "kestrovanda --version said '$version', not '$expected'"

say "the installed kestrovanda, offscreen, opening the example"
(cd "$work" && QT_QPA_PLATFORM=offscreen KESTROVANDA_NO_SETTINGS=1 exec /usr/bin/kestrovanda "$example" >window.txt 2>&1) &
pid=$!
opened=no
for _ in $(seq 1 300); do
    if grep -qF "Reading parameter file \"$example\"" "$work/window.txt" 2>/dev/null; then
        opened=yes
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ "$opened" = yes ] || { cat "$work/window.txt"; fail "the installed program did not open $example"; }
rm -rf "$work"

say "removing the package"
trap - EXIT
remove
! dpkg-query -W -f='${Status}' kestrovanda 2>/dev/null | grep -q 'install ok installed' || fail "the package is still installed"
[ ! -e /usr/bin/kestrovanda ] || fail "/usr/bin/kestrovanda is left after removal"
say "the package builds, passes lintian and the validators, installs, runs and removes"
