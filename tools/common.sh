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
    # The program, its quiet wrapper and the preview's panel, side by side:
    # the program finds its modules and layout in its own folder.
    cp -f "$BUILD/host/gauge-host.exe" "$ROOT/dist/"
    cp -f "$ROOT/host/cli/gauge-host.sh" "$ROOT/dist/gauge-host"
    chmod +x "$ROOT/dist/gauge-host"
    cp -f "$ROOT/host/preview_panel.cfg" "$ROOT/dist/"
    # Pictures of every module and of the panel: a few seconds.
    "$ROOT/dist/gauge-host" preview >/dev/null 2>&1 ||
      echo "build: the preview pictures failed; see: dist/gauge-host preview" >&2
  fi
}
