#!/usr/bin/env bash
# Builds the host of subdirectory/, which adds the library's source tree
# with add_subdirectory, and runs its programs.
set -euo pipefail
ROOT="$1"; SRC="$2"
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"' EXIT
cmake -S "$SRC/subdirectory" -B "$WORK/build" -DVORMELIO_ROOT="$ROOT" >/dev/null
cmake --build "$WORK/build" -j4 >/dev/null
"$WORK/build/host"
"$WORK/build/cert_host"
