#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ./build-fuzz or $FUZZ_BUILD_DIR) and runs each for SECONDS on
# its seed corpus; prints one "fuzz_<name>: N execs, M crashes" line per target and fails on a crash.
#   ./scripts/fuzz.sh 600 filter reply     # ten minutes each for two targets
#   ./scripts/fuzz.sh                      # every target, 60 s each
# New inputs go to $FUZZ_WORK_DIR/<name> (default build-fuzz/work), crashes to .../crashes; the
# repository's corpus is only read. Copy a crash input into tests/fuzz/corpus/<name> with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
WORK=${FUZZ_WORK_DIR:-$BUILD/work}
ALL=$(sed -n 's/^  \([a-z]*\):.*/\1/p' tests/fuzz/CMakeLists.txt)
NAMES=("$@")
[ ${#NAMES[@]} -eq 0 ] && read -r -a NAMES <<<"$(echo $ALL)"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  LAUNCHER=()
  command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Light optimisation and line tables only: the fuzz build is about coverage, not speed of the code.
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja "${LAUNCHER[@]}" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DORVANTA_FUZZ=ON -DORVANTA_WERROR=ON >/dev/null
fi
TARGETS=()
for n in "${NAMES[@]}"; do TARGETS+=(--target "fuzz_$n"); done
cmake --build "$BUILD" --parallel "$(nproc)" "${TARGETS[@]}"

failed=0
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
for n in "${NAMES[@]}"; do
  mkdir -p "$WORK/$n" "$WORK/crashes"
  log="$WORK/$n.log"
  status=0
  "$BUILD/tests/fuzz/fuzz_$n" "$WORK/$n" "tests/fuzz/corpus/$n" -max_total_time="$SECONDS_EACH" \
    -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$WORK/crashes/$n-" \
    >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  crashes=$(find "$WORK/crashes" -name "$n-*" | wc -l)
  echo "fuzz_$n: ${execs:-0} execs, $crashes crashes"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    failed=1
    grep -m 20 -E 'ERROR|SUMMARY|runtime error|#[0-9]+ 0x' "$log" || tail -20 "$log"
  fi
done
exit $failed
