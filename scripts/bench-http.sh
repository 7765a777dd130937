#!/usr/bin/env bash
# Load on the control server's status endpoint (wrk, 64 connections on
# loopback) with the host program on the simulated desktop, and the time a
# toggle takes while that load runs.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }
[ -x build/vistrel ] || make build >/dev/null

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$2" > %s/opened\n' "$work" > "$work/bin/rundll32"
chmod +x "$work/bin/rundll32"
USERPROFILE=$work PATH=$work/bin build/vistrel -gui & pid=$!
for _ in $(seq 100); do [ -s "$work/opened" ] && break; sleep 0.05; done
url=$(cat "$work/opened")
echo "control server at $url"

wrk -t2 -c64 -d10s --latency "$url/api/status" > "$work/wrk.txt" &
wrk_pid=$!
sleep 3
for action in toggleFull toggleFull; do
  curl -s -o /dev/null -w "toggle under load ($action): %{time_total}s\n" -X POST \
    -d "{\"action\":\"$action\"}" "$url/api/action"
done
wait "$wrk_pid"
cat "$work/wrk.txt"
