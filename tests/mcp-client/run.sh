#!/usr/bin/env bash
# Installs the pinned client packages (npm ci, skipped when the installed
# tree matches the lock file) and runs the SDK client test against the
# server program given as $1.
set -euo pipefail
cd "$(dirname "$0")"
if ! cmp -s package-lock.json node_modules/.tessmar-lock 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.tessmar-lock
fi
MCP_TEST_SERVER="$1" exec node --test --test-reporter=spec
