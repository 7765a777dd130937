#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the project's own sources in the host
# build's compile database; any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# The Windows-only sources are not in the host build's database.
files=$(git ls-files 'src/*.cc' | grep -v '^src/os/win32/' |
  grep -v -e '^src/main/entry_win32.cc$' -e '^src/main/console_companion_win32.cc$')
# run-clang-tidy is not in every clang-tidy package: two at a time by hand.
printf '%s\n' $files | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
echo "clang-tidy: clean"
