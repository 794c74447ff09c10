#!/usr/bin/env bash
# Builds one or both targets:  scripts/build.sh [windows|host|all|windows-kit] [TARGET...]
#   windows: SetUp.exe and the tests, cross-compiled with mingw-w64 (build/windows)
#   host:    the core and platform layer for Linux, with ASan and UBSan (build/host)
#   windows-kit: the Windows test kit, build/quorin-windows-tests.zip: every
#            Windows test program, what they read and the runner
#            quorin-tests.exe, for a real Windows machine (README.md)
# Named CMake targets (SetUp, quorin_demo, ...) build only those and what
# they need instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
targets=()
[ $# -gt 1 ] && targets=(--target "${@:2}")

build_windows() {
  [ -f build/windows/CMakeCache.txt ] ||
    cmake -S . -B build/windows "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
  cmake --build build/windows -j "$(nproc)" "${targets[@]}"
}

build_host() {
  [ -f build/host/CMakeCache.txt ] || cmake -S . -B build/host "${generator[@]}" >/dev/null
  cmake --build build/host -j "$(nproc)" "${targets[@]}"
}

case "${1:-all}" in
  windows) build_windows ;;
  host) build_host ;;
  all) build_host && build_windows ;;
  windows-kit)
    targets=(--target quorin_windows_kit)
    build_windows
    cp build/windows/quorin-windows-tests.zip build/quorin-windows-tests.zip
    ;;
  *) echo "usage: $0 [windows|host|all|windows-kit] [TARGET...]" >&2; exit 2 ;;
esac
