#!/usr/bin/env bash
# Runs a Windows program under wine and passes its exit code through; the emulator that ctest uses
# for the cross-built test programs (cmake/mingw-w64.cmake).
#   wine-run.sh [--prefix DIR] program.exe [arguments...]
#   wine-run.sh [--prefix DIR] --setup        only make sure the prefix exists
#   wine-run.sh [--prefix DIR] --session      (re)start the prefix's wine session and keep it up
# The program's output and wine's own go to temporary files and are printed once the program has
# ended: wine's helper processes (wineserver and the services it starts) outlive the program and
# would otherwise hold ctest's output pipes open until they exit.
# A new prefix is created once (wineboot) under a lock, and its drive Z: (the whole Linux root) is
# removed, so that nothing run in it can reach the Linux file system through a drive letter.
set -uo pipefail

if [ "${1:-}" = --prefix ]; then
  export WINEPREFIX="$2"
  shift 2
fi
export WINEDEBUG="${WINEDEBUG--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES-mscoree,mshtml=}"
export WINEARCH=win64

wine_bin=wine
if command -v wine64 >/dev/null 2>&1; then
  wine_bin=wine64
elif [ -x /usr/lib/wine/wine64 ]; then
  wine_bin=/usr/lib/wine/wine64
fi

ensure_prefix() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine_bin" wineboot -i >"$WINEPREFIX.boot.log" 2>&1 </dev/null
      wineserver -w
    fi
    # wine adds Z: again when it updates a prefix; take it away every time.
    rm -f "$WINEPREFIX/dosdevices/z:"
  ) 9>"$WINEPREFIX.lock"
}

# A fresh session starts wine's own services with its first program, and programs started at the
# same moment wait for them; a test must never be that first program. So the tests run in one
# session started here: a server that stays up until `wineserver -k`, brought up by one small
# program (tried again on a new server if it does not come up within a minute). A new session
# also sees drive letters mapped since the last one.
start_session() {
  local attempt
  for attempt in 1 2 3; do
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    wineserver -p >/dev/null 2>&1 </dev/null # never on the caller's output pipes
    if timeout 60 "$wine_bin" cmd.exe /c exit >/dev/null 2>&1 </dev/null; then
      return 0
    fi
    echo "wine-run.sh: the wine session did not come up (attempt $attempt)" >&2
  done
  return 1
}

ensure_prefix || exit 1
case "${1:-}" in
--setup) exit 0 ;;
--session) start_session; exit ;;
esac
if [ $# -eq 0 ]; then
  echo "usage: $0 [--prefix DIR] program [arguments...]" >&2
  exit 2
fi

# A program from the Linux side runs from the prefix's drive C: (C:\quarvel\<name>.exe), so that
# it sees its own path, folder and version resource as on Windows: outside a drive, wine would
# give it a "\\?\unix\..." path.
program="$1"
shift
if [ -n "${WINEPREFIX:-}" ] && [ -f "$program" ] && [[ "$program" == *.exe ]]; then
  target="$WINEPREFIX/drive_c/quarvel/$(basename "$program")"
  if ! cmp -s "$program" "$target"; then
    mkdir -p "$(dirname "$target")"
    cp -f "$program" "$target.$$" && mv -f "$target.$$" "$target" || exit 1
  fi
  program="C:\\quarvel\\$(basename "$program")"
fi

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$wine_bin" "$program" "$@" >"$out" 2>"$err" </dev/null
rc=$?
# Every program of ours prints something (a test program at least its header); one that failed
# without a word was never started by wine (seen once in a while on a busy machine, gone when run
# again). It gets one more try, which is said, as a hang does through ctest's repeat.
if [ $rc -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine-run.sh: $program ended with status $rc without printing anything (wine did not start it); running it once more" >&2
  "$wine_bin" "$program" "$@" >"$out" 2>"$err" </dev/null
  rc=$?
fi
cat "$out"
cat "$err" >&2
exit $rc
