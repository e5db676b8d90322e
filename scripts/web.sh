#!/usr/bin/env bash
# The settings page in web/: its npm packages, its build and its tests.
#   web.sh build     install the locked packages when needed, then build web/dist
#   web.sh unit      run the Vitest unit tests
#   web.sh browser   run the browser tests in Debian's chromium against web/dist
#   web.sh lint      check the page with eslint and its formatting with prettier
#   web.sh format    format the page with prettier
set -euo pipefail
cd "$(dirname "$0")/../web"

# npm ci only when the lock file changed since the last install.
deps() {
  if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
}

case "${1:-}" in
  build)
    deps
    npm run --silent build
    ;;
  unit)
    deps
    npx vitest run
    ;;
  browser)
    deps
    [ -f dist/index.html ] || npm run --silent build
    node --test --test-concurrency=1 browser-tests/
    ;;
  lint)
    deps
    npx eslint --max-warnings 0 .
    npx prettier --check --log-level warn .
    ;;
  format)
    deps
    npx prettier --write --log-level warn .
    ;;
  *)
    echo "usage: $0 build|unit|browser|lint|format" >&2
    exit 2
    ;;
esac
