#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, ASan + UBSan) and runs them over their
# corpora: the seeds from the tree, and what earlier runs found (build/fuzz/fuzz/corpus/TARGET).
#   scripts/fuzz.sh                    every target, 60 seconds each
#   scripts/fuzz.sh TARGET [SECONDS]   one target (its name as in fuzz/CMakeLists.txt)
#   scripts/fuzz.sh all SECONDS        every target for SECONDS each
# A failing target shows the end of its log; the input that broke it is kept as
# build/fuzz/fuzz/crash-* (run the target with that file to replay it).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
build=build/fuzz
mapfile -t targets < "$build/fuzz/targets.txt"
if [ "$target" != all ]; then
  printf '%s\n' "${targets[@]}" | grep -qx "$target" || { echo "fuzz: no target $target (${targets[*]})" >&2; exit 2; }
  targets=("$target")
fi
status=0
for t in "${targets[@]}"; do
  [ -n "$t" ] || continue
  corpus="$build/fuzz/corpus/$t"
  mkdir -p "$corpus"
  log="$build/fuzz/$t.log"
  if (cd "$build/zentari" && "./$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -artifact_prefix="../fuzz/" "../fuzz/corpus/$t" "../fuzz/seeds/$t") >"$log" 2>&1; then
    echo "fuzz: $t clean for ${seconds}s ($(grep -o 'cov: [0-9]*' "$log" | tail -1))"
  else
    echo "fuzz: $t FAILED" >&2
    tail -40 "$log" >&2
    status=1
  fi
done
exit $status
