#!/usr/bin/env bash
# The control page in Debian's Chromium, against the host build's program.
set -euo pipefail
cd "$(dirname "$0")"
# Pinned by package-lock.json; no browser is ever downloaded (playwright-core
# drives the system's Chromium).
[ -d node_modules/playwright-core ] && [ -d node_modules/axe-core ] || npm ci --no-audit --no-fund >/dev/null
exec node --test --test-concurrency=1 control_page.test.mjs
