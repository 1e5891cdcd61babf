#!/usr/bin/env bash
# Builds the native fuzz targets (clang, libFuzzer, ASan, UBSan), makes the
# seed corpus and fuzzes the wave walk and the radio texts.
#   fuzz/run.sh            the short run of ./test.sh, about 30 seconds
#   fuzz/run.sh 3600       an hour, split 2:1 between the wave walk and the texts
# A finding stops the run with the input saved as fuzz-build/crash-*; make it a
# case of the owner's unit tests (jetstarter/tests/wave_test.cpp,
# radios/tests/...), fix, and run again.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_TOTAL=${1:-30}
OUT=${FUZZ_BUILD_DIR:-${BUILD_DIR:-$ROOT/build}/fuzz}
JOBS=${JOBS:-$(nproc)}

cmake -S "$ROOT/fuzz" -B "$OUT" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$OUT" -j "$JOBS" >/dev/null

# The corpus grows in the build tree between runs; its seeds are made afresh.
mkdir -p "$OUT/seeds/wave" "$OUT/seeds/radio" "$OUT/corpus/wave" "$OUT/corpus/radio"
"$OUT/make_wave_corpus" "$OUT/seeds/wave" "$OUT/seeds/radio"

wave_time=$(( SECONDS_TOTAL * 2 / 3 ))
radio_time=$(( SECONDS_TOTAL - wave_time ))
cd "$OUT"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() {
  local target=$1 time=$2 corpus=$3
  echo "fuzz: $target for ${time}s"
  "./$target" -max_total_time="$time" -max_len=4096 -print_final_stats=0 \
    -artifact_prefix="$OUT/crash-$target-" "corpus/$corpus" "seeds/$corpus" 2>"$OUT/$target.log" || {
      tail -n 40 "$OUT/$target.log"
      echo "fuzz: $target found a fault; the input is in $OUT/crash-$target-*" >&2
      return 1
    }
  grep -E '^Done [0-9]+ runs' "$OUT/$target.log" | sed "s/^/fuzz: $target: /" || true
}
run wave_fuzz "$wave_time" wave
run radio_format_fuzz "$radio_time" radio
echo "fuzz: no findings"
