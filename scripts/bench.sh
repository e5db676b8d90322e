#!/usr/bin/env bash
# Runs every benchmark binary of the build folder given as $1.
set -euo pipefail
build=${1:-build}
found=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
for s in scripts/bench_*.sh; do
  [ -f "$s" ] || continue
  found=1
  echo "== $s"
  bash "$s" "$build"
done
[ "$found" = 1 ] || echo "no benchmarks built"
