#!/usr/bin/env bash
# The whole test suite on a fresh machine: packages, the normal build and its tests, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build and the same tests again, then every fuzz
# target over its corpus for a few seconds (scripts/fuzz.sh runs them longer), and the portable
# sources compiled for Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
status=0
for preset in default sanitize; do
  echo "=== $preset build"
  scripts/build.sh "$preset"
  echo "=== $preset tests"
  ctest --preset "$preset" || status=1
done
echo "=== fuzz targets"
scripts/fuzz.sh all 7 || status=1
echo "=== windows compile check"
scripts/windows_compile_check.sh || status=1
exit $status
