#!/usr/bin/env bash
# Installs the pinned client packages (npm ci, skipped when the installed
# tree matches the lock file) and runs the SDK client test against the
# server program given as $1.
# Without node or npm the test is skipped (exit 77), or fails under CI=true.
set -euo pipefail
cd "$(dirname "$0")"
for tool in node npm; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool is not installed" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done
if ! cmp -s package-lock.json node_modules/.tessmar-lock 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.tessmar-lock
fi
MCP_TEST_SERVER="$1" exec node --test --test-reporter=spec
