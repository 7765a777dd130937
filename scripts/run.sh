#!/usr/bin/env bash
# Starts the Windows program under Wine for a person to use.
# With a display: on that display, with the control page opened through
# Wine's URL handler. Without one: on a virtual display, printing the
# control page's address so a browser on this machine can open it.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build-win/vistrel.exe
[ -f "$exe" ] || { echo "build the Windows program first: make build-win" >&2; exit 1; }

export WINEPREFIX=${WINEPREFIX:-$PWD/build-win/run-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT INT TERM

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Starting Vistrel under Wine on display $DISPLAY (quit from the tray menu, or Ctrl+C here)."
  wine "$exe" -gui
  exit $?
fi

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
export DISPLAY=$display
wineboot -i >/dev/null 2>&1

# A recording rundll32 first on the program's PATH captures the address that
# -gui would open in a browser.
standins="$WINEPREFIX/drive_c/vistrel-run"
mkdir -p "$standins"
cp build-win/standins/rundll32.exe "$standins/"
record="$PWD/build-win/run-opened.log"
rm -f "$record"
export WINEPATH='C:\vistrel-run'
export VISTREL_RECORD_LOG="Z:${record//\//\\}"
wine "$exe" -gui & pids+=($!)
for _ in $(seq 600); do [ -s "$record" ] && break; sleep 0.1; done
address=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$record" | head -1 || true)
[ -n "$address" ] || { echo "the program did not start its control server" >&2; exit 1; }
echo "Vistrel is running under Wine on virtual display $display."
echo "Control page: $address"
echo "Press Ctrl+C to stop."
wait "${pids[-1]}"
