#!/usr/bin/env bash
# Prints the sanitizer reports left in the folder given as $1 (one file per
# process that reported, from the sanitizers' log_path) and fails when there
# is one.
set -euo pipefail
dir=${1:?folder of reports}
shopt -s nullglob
reports=("$dir"/*)
if [ ${#reports[@]} -eq 0 ]; then
  echo "sanitizer reports: none"
  exit 0
fi
for report in "${reports[@]}"; do
  echo "== $report"
  cat "$report"
done
echo "sanitizer reports: ${#reports[@]} processes reported (in $dir)" >&2
exit 1
