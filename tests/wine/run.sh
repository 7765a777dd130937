#!/usr/bin/env bash
# The Windows program end to end under Wine on a virtual display, then its
# installer.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Over its budget, the program fails here, before any scenario.
bash scripts/check_size.sh build-win/vistrel.exe
python3 tests/wine/e2e.py
bash scripts/dist.sh >/dev/null
exec python3 tests/wine/install.py
