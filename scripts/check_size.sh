#!/usr/bin/env bash
# Fails when the Windows program is over its size budget (docs/size.md keeps
# the ledger of what keeps it under). Usage: check_size.sh [program].
set -euo pipefail
program=${1:-build-win/vistrel.exe}
budget=1048576  # 1 MiB
size=$(stat -c %s "$program")
if ((size > budget)); then
  echo "size: $program is $size bytes, over its budget of $budget bytes (1 MiB); see docs/size.md" >&2
  exit 1
fi
echo "size: $program is $size bytes, within its budget of $budget bytes (1 MiB)"
