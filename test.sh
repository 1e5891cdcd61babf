#!/usr/bin/env bash
# The same set-up as build.sh, then every test through CTest.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"
prepare_and_build
# One persistent Wine server for the whole run keeps each start cheap.
# (A server left from the build's own Wine runs ends first: -p would refuse.)
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# Start Wine's own background services now, detached from any test's output:
# started by the first test instead, they would inherit its pipes and CTest
# would wait on that test until its timeout.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
# The native fuzzing of the platform-free logic runs beside CTest.
FUZZ_BUILD_DIR="$BUILD/fuzz" "$ROOT/fuzz/run.sh" 30 > "$BUILD/fuzz.log" 2>&1 &
fuzz=$!
cd "$BUILD"
tests_ok=1
ctest --output-on-failure -j "$JOBS" | tee "$BUILD/ctest.log" || tests_ok=0
fuzz_ok=1
wait "$fuzz" || fuzz_ok=0
cat "$BUILD/fuzz.log"
# CTest's summary again as the last line, where a reader of the run looks.
grep -E '^[0-9]+% tests passed' "$BUILD/ctest.log" || true
[ "$tests_ok" = 1 ] && [ "$fuzz_ok" = 1 ]
