#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those already present.
# Usage: scripts/install-deps.sh [host|win|e2e|browser|bench|dist|all]   (default: all)
set -euo pipefail

want=${1:-all}
host_pkgs=(python3-markdown cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-14-dev make libboost1.81-dev libgtest-dev libgmock-dev googletest libbenchmark-dev)
win_pkgs=(python3-markdown ninja-build cmake g++-mingw-w64-x86-64-posix mingw-w64-tools librsvg2-bin icoutils)
e2e_pkgs=(wine64 wine xvfb xdotool x11-utils curl procps iproute2 python3 nsis zip)
browser_pkgs=(chromium)
# The machine image may ship its own Node.js (which conflicts with Debian's npm); take Debian's only when absent.
command -v npm >/dev/null 2>&1 || browser_pkgs+=(nodejs npm)

bench_pkgs=(wrk curl nginx python3 procps)
dist_pkgs=(nsis zip)

pkgs=()
case "$want" in
  host) pkgs=("${host_pkgs[@]}") ;;
  win) pkgs=("${win_pkgs[@]}") ;;
  e2e) pkgs=("${e2e_pkgs[@]}") ;;
  browser) pkgs=("${browser_pkgs[@]}") ;;
  bench) pkgs=("${bench_pkgs[@]}") ;;
  dist) pkgs=("${dist_pkgs[@]}") ;;
  all) pkgs=("${host_pkgs[@]}" "${win_pkgs[@]}" "${e2e_pkgs[@]}" "${browser_pkgs[@]}" "${dist_pkgs[@]}") ;;
  *) echo "unknown package set: $want" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
