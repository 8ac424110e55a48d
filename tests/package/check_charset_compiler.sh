#!/usr/bin/env bash
# A compiler that cannot write string literals in Windows-1252 (clang) is
# refused when the build is configured, with a message that says why.
set -euo pipefail
ROOT="$1"
command -v clang++ >/dev/null || { echo "clang++ not installed"; exit 77; }
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"' EXIT
if cmake -S "$ROOT" -B "$WORK/build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$WORK/log" 2>&1; then
  echo "configured with a compiler that lacks -fexec-charset=CP1252"; exit 1
fi
tr -s ' \n' ' ' <"$WORK/log" | grep -q "needs a C++ compiler that takes -finput-charset=UTF-8 -fexec-charset=CP1252" \
  || { cat "$WORK/log"; exit 1; }
