#!/usr/bin/env bash
# Installs what is needed, builds every configuration and runs every test.
# The 64-bit run comes last, so CTest's summary of it closes the output.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
build() {  # build <dir> <cmake options...>
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null && cmake --build "$dir" -j "$jobs"
}

status=0
build build/m32 -DLM_M32=ON || exit 1
build build/asan -DLM_SANITIZE=ON -DLM_BUILD_PROGRAMS=OFF -DCMAKE_BUILD_TYPE=Debug || exit 1
build build/main || exit 1

echo "== 32-bit unit tests"
(cd build/m32 && ctest -L unit --output-on-failure -j "$jobs") || status=1
echo "== sanitizer unit tests"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest -L unit --output-on-failure -j "$jobs") || status=1
echo "== all tests"
(cd build/main && ctest --output-on-failure -j "$jobs") || status=1
exit $status
