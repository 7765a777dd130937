#!/usr/bin/env bash
# Runs each fuzz target for the given number of seconds (default 300) from
# its seed corpus; any crash, leak, undefined behaviour or input that takes
# over 10 s fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
status=0
for target in settings action request command_line number; do
  work=$(mktemp -d)
  cp tests/fuzz/corpus/"$target"/* "$work"/
  if build-fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix=build-fuzz/"$target"- "$work" > build-fuzz/"$target".log 2>&1; then
    echo "ok   fuzz $target: $(grep -o 'Done [0-9]* runs' build-fuzz/"$target".log) in ${seconds}s"
  else
    echo "FAIL fuzz $target (build-fuzz/$target.log):"
    tail -30 build-fuzz/"$target".log
    status=1
  fi
  rm -rf "$work"
done
exit $status
