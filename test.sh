#!/usr/bin/env bash
# The same set-up as build.sh, then every test through CTest.
set -euo pipefail
source "$(dirname "$0")/tools/common.sh"
prepare_and_build
# One persistent Wine server for the whole run keeps each start cheap.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
cd "$BUILD"
ctest --output-on-failure -j "$JOBS"
