#!/usr/bin/env bash
# Checks that the C++ sources follow .clang-format. Files listed in scripts/format-pending.txt
# predate the format and are left out until the one-time reformat of the tree empties that list;
# every other file (new files included) must already match. --all checks every file and prints how
# many would change; --fix rewrites the checked files.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-check}
format=$(command -v clang-format || command -v clang-format-14 || true)
if [[ -z $format ]]; then
  echo "format-check: clang-format is not installed (scripts/setup-deps.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
declare -A pending=()
if [[ $mode != --all && -f scripts/format-pending.txt ]]; then
  while read -r f; do [[ -n $f && $f != \#* ]] && pending[$f]=1; done < scripts/format-pending.txt
fi
bad=()
for f in "${files[@]}"; do
  [[ -n ${pending[$f]:-} || ! -f $f ]] && continue
  if [[ $mode == --fix ]]; then
    "$format" -i --style=file "$f"
  elif ! "$format" --style=file "$f" | cmp -s - "$f"; then
    bad+=("$f")
  fi
done
if ((${#bad[@]})); then
  printf 'format-check: not formatted as .clang-format says (%d files):\n' "${#bad[@]}" >&2
  printf '  %s\n' "${bad[@]}" >&2
  [[ $mode == --all ]] && exit 0
  echo "run: bash scripts/format-check.sh --fix" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files, ${#pending[@]} pending the reformat, the rest formatted"
