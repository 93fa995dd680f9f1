#!/usr/bin/env bash
# Builds the Debian package from a configured and built folder (default build-test), installs it
# with apt-get as a user would, checks where its files went, starts the installed program
# offscreen and the command-line tool, and removes the package again (also when a check fails).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}

rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B package > package.log) || { cat "$build/package.log"; exit 1; }
deb=$(realpath "$build"/package/quarvel_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends

export DEBIAN_FRONTEND=noninteractive
cleanup() { apt-get remove -y -qq quarvel > /dev/null 2>&1 || true; rm -rf "${home:-}"; }
trap cleanup EXIT
apt-get install -y -qq --no-install-recommends "$deb" > /dev/null

fail() { echo "package test failed: $*" >&2; exit 1; }
for f in /usr/bin/quarvel /usr/bin/quarvel-scan /usr/share/quarvel/Languages/de.lng \
         /usr/share/quarvel/Languages/ru.lng /usr/share/applications/quarvel.desktop \
         /usr/share/icons/hicolor/scalable/apps/quarvel.svg /usr/share/icons/hicolor/48x48/apps/quarvel.png \
         /usr/share/man/man1/quarvel-scan.1; do
  [ -e "$f" ] || [ -e "$f.gz" ] || fail "$f is not installed"
done

/usr/bin/quarvel-scan --help | grep -q '^Usage: quarvel-scan' || fail "quarvel-scan --help"
/usr/bin/quarvel-scan --top 0 /usr/share/quarvel | grep -q 'B' || fail "quarvel-scan on an installed folder"

# The installed program starts: it writes its start-up entry and keeps running until stopped.
home=$(mktemp -d)
XDG_CONFIG_HOME="$home" QT_QPA_PLATFORM=offscreen /usr/bin/quarvel > "$home/out.txt" 2>&1 &
pid=$!
started=no
for _ in $(seq 1 100); do
  if compgen -G "$home/Quarvel/Logs/qrv*.log" > /dev/null &&
     iconv -f UTF-16 -t UTF-8 "$home"/Quarvel/Logs/qrv*.log | grep -q 'Application startup'; then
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
