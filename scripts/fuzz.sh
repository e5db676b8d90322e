#!/usr/bin/env bash
# Runs every libFuzzer target of the build folder $1 for $2 seconds each,
# starting from its seed corpus in fuzz/corpus/<target>. New inputs the run
# finds go to a scratch folder in the build folder, not into the repository.
set -euo pipefail
build=${1:-build-asan}
seconds=${2:-60}
found=0
for f in "$build"/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  seeds=fuzz/corpus/$name
  scratch=$build/fuzz-corpus/$name
  mkdir -p "$scratch"
  echo "== $name (${seconds}s)"
  "$f" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz/$name-" -print_final_stats=1 "$scratch" "$seeds" 2>&1 | tail -n 12
done
[ "$found" = 1 ] || { echo "no fuzz targets built" >&2; exit 1; }
