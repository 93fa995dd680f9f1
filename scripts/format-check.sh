#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format; --fix rewrites the files that do not.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-check}
format=$(command -v clang-format || command -v clang-format-14 || true)
if [[ -z $format ]]; then
  echo "format-check: clang-format is not installed (scripts/setup-deps.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
bad=()
for f in "${files[@]}"; do
  [[ ! -f $f ]] && continue
  if [[ $mode == --fix ]]; then
    "$format" -i --style=file "$f"
  elif ! "$format" --style=file "$f" | cmp -s - "$f"; then
    bad+=("$f")
  fi
done
if ((${#bad[@]})); then
  printf 'format-check: not formatted as .clang-format says (%d files):\n' "${#bad[@]}" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "run: bash scripts/format-check.sh --fix" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files formatted"
