#!/usr/bin/env bash
# Compiles every source of the desktop program (the Qt screens and dialogs, and main.cpp) for
# Windows with mingw-w64, syntax only, against Debian's Qt 6 headers: no Qt for Windows exists here
# to link with, but Qt's headers are the same on every platform apart from its build configuration,
# so this catches a POSIX call, a Windows macro clash or a Linux-only header in the UI.
#   bash scripts/windows-ui-check.sh <configured Windows build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:?usage: windows-ui-check.sh <configured Windows build folder>}" && pwd)"
qt=/usr/include/x86_64-linux-gnu/qt6
[ -d "$qt/QtWidgets" ] || { echo "windows-ui-check.sh: Qt 6 headers missing ($qt)" >&2; exit 1; }

# The UI sources, as the folders' CMakeLists.txt name them.
sources=$(awk '
  FNR == 1 { dir = FILENAME; sub(/\/CMakeLists\.txt$/, "", dir) }
  /quarvel_ui_sources\(/ { ui = 1; next }
  ui && /\)/ { ui = 0 }
  ui && NF { print dir "/" $1 }' src/ui/*/CMakeLists.txt)
sources="$sources src/ui/app/main.cpp"

# Files that moc would generate are only included at the end of a source: empty ones do here.
stubs="$build/ui-check-moc"
mkdir -p "$stubs"
grep -ho '#include "[A-Za-z]*\.moc"' $sources | sed 's/#include "\(.*\)"/\1/' | while read -r m; do
  : >"$stubs/$m"
done

flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Werror
  -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -DWIN32_LEAN_AND_MEAN -DNOMINMAX
  -DQUARVEL_VERSION=\"0.0.0\" -DQT_NO_CONTEXTLESS_CONNECT -DQT_DISABLE_DEPRECATED_UP_TO=0x060000
  -I"$build/include-platform" -Isrc -I"$stubs")
for module in "" QtCore QtGui QtWidgets QtSvg QtCharts; do
  flags+=(-isystem "$qt/$module")
done

count=$(printf '%s\n' $sources | wc -l)
if ! printf '%s\n' $sources | xargs -P "$(nproc)" -n 1 x86_64-w64-mingw32-g++-posix "${flags[@]}"; then
  echo "windows-ui-check.sh: the desktop program's sources do not compile for Windows" >&2
  exit 1
fi
echo "windows-ui-check.sh: the $count sources of the desktop program compile for Windows"
