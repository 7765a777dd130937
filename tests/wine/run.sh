#!/usr/bin/env bash
# The Windows program end to end under Wine on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec python3 tests/wine/e2e.py
