#!/usr/bin/env bash
# Installs the built library into a fresh prefix and builds a tiny host
# against it, once through find_package and once through pkg-config.
set -euo pipefail
BUILD="$1"; SRC="$2"; FLAGS="${3:-}"
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"' EXIT
cmake --install "$BUILD" --prefix "$WORK/prefix" >/dev/null
mkdir -p "$WORK/host"
cp "$SRC/host.cpp" "$WORK/host/"
cp "$SRC/CMakeLists.txt.in" "$WORK/host/CMakeLists.txt"
cmake -S "$WORK/host" -B "$WORK/host/build" -DCMAKE_PREFIX_PATH="$WORK/prefix" -DCMAKE_CXX_FLAGS="$FLAGS" >/dev/null
cmake --build "$WORK/host/build" >/dev/null
LD_LIBRARY_PATH="$WORK/prefix/lib" "$WORK/host/build/host"
PKG_CONFIG_PATH="$WORK/prefix/lib/pkgconfig" \
  g++ $FLAGS -o "$WORK/host-pc" "$SRC/host.cpp" $(PKG_CONFIG_PATH="$WORK/prefix/lib/pkgconfig" pkg-config --cflags --libs vormelio)
LD_LIBRARY_PATH="$WORK/prefix/lib" "$WORK/host-pc"
