#!/usr/bin/env bash
# Fails when a C++ file of the project is not in the house style (.clang-format); prints the files.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=()
while IFS= read -r -d '' file; do
  clang-format --dry-run --Werror "$file" > /dev/null 2>&1 || bad+=("$file")
done < <(git ls-files -z '*.cpp' '*.hpp')
if [ ${#bad[@]} -gt 0 ]; then
  echo "format check: not in the house style (run: clang-format -i FILE):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format check: every C++ file is in the house style"
