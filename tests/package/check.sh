#!/usr/bin/env bash
# Installs the built library into a fresh prefix, moves that prefix
# elsewhere (the package is relocatable) and builds tiny hosts against it,
# through find_package and through pkg-config. The hosts run without
# LD_LIBRARY_PATH: libVormelio finds libVormelioCert beside itself.
set -euo pipefail
BUILD="$1"; SRC="$2"; FLAGS="${3:-}"
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"' EXIT
cmake --install "$BUILD" --prefix "$WORK/installed" >/dev/null
mv "$WORK/installed" "$WORK/prefix"
PREFIX="$WORK/prefix"
mkdir -p "$WORK/host"
cp "$SRC/host.cpp" "$SRC/cert_host.cpp" "$WORK/host/"
cp "$SRC/CMakeLists.txt.in" "$WORK/host/CMakeLists.txt"
cmake -S "$WORK/host" -B "$WORK/host/build" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_CXX_FLAGS="$FLAGS" >/dev/null
cmake --build "$WORK/host/build" >/dev/null
"$WORK/host/build/host"
"$WORK/host/build/cert_host"
export PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig"
g++ $FLAGS -o "$WORK/host-pc" "$SRC/host.cpp" $(pkg-config --cflags --libs vormelio) -Wl,-rpath,"$PREFIX/lib"
"$WORK/host-pc"
g++ $FLAGS -o "$WORK/cert-host-pc" "$SRC/cert_host.cpp" $(pkg-config --cflags --libs vormelio-cert vormelio) \
  -Wl,-rpath,"$PREFIX/lib"
"$WORK/cert-host-pc"
