#!/usr/bin/env bash
# Fails when the program in the build folder given as $1 links test code or a
# test library (GoogleTest, Google Benchmark, the simulated desktop, the
# hand-driven main loop, the fake clock or the shared test support), when it
# names the test entry's environment settings (TESSMAR_TEST_...: the update
# test's program takes its download host and release key from there; the
# shipped one only from its build), or when shipped source under src/
# includes test support (tests/support/), or when the program library needs
# the web engine's libraries at load.
# The program is its launcher and the shared library built into the
# launcher's file (the library is also left in the build folder).
set -euo pipefail
program=${1:-build}/tessmar
library=${1:-build}/libtessmar_program.so
[ -x "$program" ] || { echo "check_shipped: $program not built" >&2; exit 1; }
[ -f "$library" ] || { echo "check_shipped: $library not built" >&2; exit 1; }
status=0
for file in "$program" "$library"; do
  if libs=$(ldd "$file" | grep -Ei 'gtest|gmock|benchmark'); then
    echo "check_shipped: $file links test libraries:" >&2
    echo "$libs" >&2
    status=1
  fi
  if syms=$(nm -C "$file" | grep -E 'testing::|platform::sim::|FakeClock|ManualLoop|benchmark::' | head -20); then
    echo "check_shipped: $file holds test code:" >&2
    echo "$syms" >&2
    status=1
  fi
done
if names=$(grep -ao 'TESSMAR_TEST_[A-Z_]*' "$program" | sort -u | head -5); [ -n "$names" ]; then
  echo "check_shipped: $program reads test settings:" >&2
  echo "$names" >&2
  status=1
fi
# The program loads the web engine when it makes its first web view (its
# start does not wait for the engine's libraries): the library never needs it.
if engine=$(readelf -d "$library" | grep -Ei 'NEEDED.*(webkit|javascriptcore)'); then
  echo "check_shipped: $library needs the web engine at load:" >&2
  echo "$engine" >&2
  status=1
fi
cd "$(dirname "$0")/.."
if incs=$(git grep -n '#include "support/' -- 'src/*' ':!src/*_test.cpp' | head -20); then
  echo "check_shipped: shipped sources include test support:" >&2
  echo "$incs" >&2
  status=1
fi
[ $status = 0 ] && echo "check_shipped: $program holds no test code"
exit $status
