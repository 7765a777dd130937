#!/usr/bin/env bash
# Installs the Debian packages of the sets named, skipping those already present.
# Usage: scripts/install-deps.sh SET...   (SET: host, win, e2e, browser, bench, dist or all; default: all)
# Each make target names the sets its steps need; scripts/check_deps.py
# proves that every command, header and module a target uses comes from them.
set -euo pipefail

[ $# -gt 0 ] || set -- all
host_pkgs=(python3-markdown cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-14-dev make libboost1.81-dev libgtest-dev libgmock-dev googletest libbenchmark-dev)
# The Windows build compiles the control server against Boost's headers.
win_pkgs=(python3-markdown ninja-build cmake make g++-mingw-w64-x86-64-posix mingw-w64-tools librsvg2-bin icoutils libboost1.81-dev)
e2e_pkgs=(wine64 wine xvfb xdotool x11-utils curl procps iproute2 python3 nsis zip)
browser_pkgs=(chromium)
# The machine image may ship its own Node.js (which conflicts with Debian's npm); take Debian's only when absent.
command -v npm >/dev/null 2>&1 || browser_pkgs+=(nodejs npm)

bench_pkgs=(wrk curl nginx python3 procps)
dist_pkgs=(nsis zip)

pkgs=()
for want in "$@"; do
  case "$want" in
    host) pkgs+=("${host_pkgs[@]}") ;;
    win) pkgs+=("${win_pkgs[@]}") ;;
    e2e) pkgs+=("${e2e_pkgs[@]}") ;;
    browser) pkgs+=("${browser_pkgs[@]}") ;;
    bench) pkgs+=("${bench_pkgs[@]}") ;;
    dist) pkgs+=("${dist_pkgs[@]}") ;;
    # Everything make test uses (the benchmarks' own set is not among them).
    all) pkgs+=("${host_pkgs[@]}" "${win_pkgs[@]}" "${e2e_pkgs[@]}" "${browser_pkgs[@]}" "${dist_pkgs[@]}") ;;
    *) echo "unknown package set: $want" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
echo "Installing Debian packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
