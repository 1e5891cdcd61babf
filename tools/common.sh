# Shared by build.sh and test.sh: set-up, Wine prefix, configure and build.
# Sourced, not run.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
JOBS=${JOBS:-$(nproc)}

export WINEPREFIX=$BUILD/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

prepare_and_build() {
  "$ROOT/tools/setup.sh"
  mkdir -p "$BUILD"
  # One prefix per build tree, created before anything runs in parallel.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "build: creating the Wine prefix in $WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$BUILD" -j "$JOBS"
  mkdir -p "$ROOT/dist"
  cp -f "$BUILD"/dist/*.gau "$ROOT/dist/" 2>/dev/null || true
  if [ -f "$BUILD/host/gauge-host.exe" ]; then
    cp -f "$BUILD/host/gauge-host.exe" "$ROOT/dist/"
    # Pictures of every module and of the panel: a few seconds.
    (cd "$ROOT" && wine dist/gauge-host.exe preview >/dev/null 2>&1) ||
      echo "build: the preview pictures failed; see: wine dist/gauge-host.exe preview" >&2
  fi
}
