#!/usr/bin/env bash
# Builds the Debian package from a configured and built folder (default build-test), checks it with
# Debian's own checkers (lintian: no error or warning; the desktop entry and the AppStream
# metadata validated), installs it with apt-get as a user would, checks where its files went,
# starts the installed program offscreen with a folder to scan and the command-line tool, and
# removes the package again (also when a check fails).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}

rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B package > package.log) || { cat "$build/package.log"; exit 1; }
deb=$(realpath "$build"/package/quarvel_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends

fail() { echo "package test failed: $*" >&2; exit 1; }
# Output is taken whole before it is searched: "cmd | grep -q" under pipefail fails whenever grep
# exits at its match while cmd still writes (cmd then dies of SIGPIPE).
holds() { local out; out=$("${@:2}") || return 1; grep -q -- "$1" <<< "$out"; }
id=org.quarvel.Quarvel

# Overrides travel in the package (packaging/lintian-overrides), each with its reason.
lintian --fail-on error,warning --display-level ">=warning" "$deb" || fail "lintian finds errors or warnings"
compgen -G "$build/package/quarvel-dbgsym_*.ddeb" > /dev/null || fail "no -dbgsym package with the debug symbols"
kind=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/quarvel | file -)
if grep -q 'not stripped' <<< "$kind"; then
  fail "/usr/bin/quarvel is not stripped"
fi
desktop-file-validate "resources/$id.desktop" > "$build/package/desktop.txt" 2>&1 || true
[ ! -s "$build/package/desktop.txt" ] || { cat "$build/package/desktop.txt"; fail "desktop-file-validate"; }
appstreamcli validate --no-net --strict "packaging/$id.metainfo.xml" || fail "appstreamcli validate"

export DEBIAN_FRONTEND=noninteractive
cleanup() { apt-get remove -y -qq quarvel > /dev/null 2>&1 || true; rm -rf "${home:-}"; }
trap cleanup EXIT
apt-get install -y -qq --no-install-recommends "$deb" > /dev/null

for f in /usr/bin/quarvel /usr/bin/quarvel-scan /usr/share/quarvel/Languages/de.lng \
         /usr/share/quarvel/Languages/ru.lng /usr/share/applications/$id.desktop \
         /usr/share/metainfo/$id.metainfo.xml /usr/share/icons/hicolor/scalable/apps/$id.svg \
         /usr/share/icons/hicolor/48x48/apps/$id.png /usr/share/man/man1/quarvel.1.gz \
         /usr/share/man/man1/quarvel-scan.1.gz /usr/share/doc/quarvel/copyright \
         /usr/share/doc/quarvel/changelog.Debian.gz; do
  [ -e "$f" ] || [ -e "$f.gz" ] || fail "$f is not installed"
done

holds '^Usage: quarvel-scan' /usr/bin/quarvel-scan --help || fail "quarvel-scan --help"
holds '^quarvel ' env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/quarvel --version ||
  fail "quarvel --version without a display"
holds 'B' /usr/bin/quarvel-scan --top 0 /usr/share/quarvel || fail "quarvel-scan on an installed folder"

# The installed program starts with a folder to scan, as "Open with Quarvel" starts it: it writes
# its start-up entry and keeps running until stopped.
home=$(mktemp -d)
mkdir -p "$home/folder to scan"
XDG_CONFIG_HOME="$home" QT_QPA_PLATFORM=offscreen /usr/bin/quarvel "$home/folder to scan" > "$home/out.txt" 2>&1 &
pid=$!
started=no
for _ in $(seq 1 100); do
  if compgen -G "$home/Quarvel/Logs/qrv*.log" > /dev/null &&
     holds 'Application startup' iconv -f UTF-16 -t UTF-8 "$home"/Quarvel/Logs/qrv*.log; then
    started=yes
    break
  fi
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2> /dev/null || { cat "$home/out.txt"; fail "the installed program did not keep running"; }
kill "$pid"
wait "$pid" 2> /dev/null || true
[ "$started" = yes ] || { cat "$home/out.txt"; fail "the installed program wrote no start-up entry"; }

apt-get remove -y -qq quarvel > /dev/null
[ ! -e /usr/bin/quarvel ] || fail "removing the package left /usr/bin/quarvel"
echo "package test: installed, started, removed"
