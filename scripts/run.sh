#!/usr/bin/env bash
# Starts the Windows program under Wine for a person to use: on the display
# if there is one, otherwise on a virtual display. Either way the control
# page's address is printed (a browser may not open by itself: Chromium, for
# one, refuses to start as root without its sandbox).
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

command -v wine >/dev/null 2>&1 || { echo "Wine is not installed (make run installs it: run it as root)" >&2; exit 1; }
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Using your display $DISPLAY."
else
  display=""
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
  if [ -n "${DISPLAY:-}" ]; then
    echo "The display $DISPLAY does not answer: starting a virtual one ($display) instead."
  else
    echo "No display: starting a virtual one ($display)."
  fi
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
  [ -e "/tmp/.X11-unix/X${display#:}" ] || { echo "the virtual display (Xvfb $display) did not start" >&2; exit 1; }
  export DISPLAY=$display
fi

[ -d "$WINEPREFIX" ] || echo "Preparing a Wine prefix in $WINEPREFIX (the first time takes a minute or two)..."
if ! boot=$(wineboot -i 2>&1); then
  # One line: Wine's last word on why it could not start.
  echo "Wine could not start: $(printf '%s\n' "$boot" | grep -v '^[[:space:]]*$' | tail -n 1)" >&2
  exit 1
fi

# The program's log names the control page's address once it serves it, so
# it can be printed whatever browser this machine has.
log="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/.config/vistrel/vistrel.log"
before=$( [ -f "$log" ] && wc -c < "$log" || echo 0)
echo "Starting Vistrel..."
wine "$exe" -gui & pids+=($!)
address=""
for _ in $(seq 600); do
  if [ -f "$log" ]; then
    address=$(tail -c +$((before + 1)) "$log" | grep -o 'control page: http://127\.0\.0\.1:[0-9]*' | head -1 || true)
    address=${address#control page: }
  fi
  [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] || { echo "the program did not start its control server" >&2; exit 1; }
cat <<EOT
Vistrel is running under Wine on display $DISPLAY.
Control page: $address   (open it in a browser on this machine)

What Wine cannot show: it has no screen magnifier, so an optical stage shows
in the status but nothing on screen is magnified or recoloured; there is no
speech and no notification area either. The "Studio" profile on the control
page switches to the smart hybrid engine, which stages resizable windows
visibly: F3 over a window fills the screen with it, F3 again puts it back.
Press Ctrl+C to stop.
EOT
wait "${pids[-1]}"
