#!/usr/bin/env bash
# Installs what is needed, builds every configuration and runs every test.
# The 64-bit run comes last, so CTest's summary of it closes the output.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
# Most tests spend their time waiting on sockets, timers and other processes, so CTest runs two
# of them per core.
test_jobs=$((2 * jobs))
# Line tables only (enough for sanitizer and crash reports): full debug information is about a
# third of the compile time of every configuration.
lean=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
      -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
build() {  # build <dir> <cmake options...>
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "${lean[@]}" "$@" >/dev/null && cmake --build "$dir" -j "$jobs"
}

status=0
# The 32-bit and sanitizer runs repeat only the "unit" tests, so only those are built there.
build build/m32 -DLM_M32=ON -DLM_ONLY_UNIT_TESTS=ON || exit 1
build build/asan -DLM_SANITIZE=ON -DLM_BUILD_PROGRAMS=OFF -DLM_ONLY_UNIT_TESTS=ON -DCMAKE_BUILD_TYPE=Debug || exit 1
build build/main || exit 1
# ThreadSanitizer over the libraries with threads of their own: only their folders are built.
tsan_parts=(runtime gev u3v camctrl)
# And over the client's core and shell tests: with the programs on, the test programs link the
# library that reports Qt's locks and queued calls to the sanitizer (testing/tsan, whose own
# check proves a race in a queued slot is still reported); only those tests are built.
tsan_client_tests=(client_core_units client_core_netns client_core_acq_units client_core_acq_netns
                   shell_widgets_test shell_session_test tsan_queued_call_check)
tsan_client_dirs=(client/src/core client/src/UI/MainWindow/tests testing/tsan)
cmake -S . -B build/tsan -G Ninja "${lean[@]}" -DLM_TSAN=ON -DLM_BUILD_PROGRAMS=ON -DLM_BUILD_BENCH=OFF \
  >/dev/null || exit 1
cmake --build build/tsan -j "$jobs" --target "${tsan_parts[@]/%//all}" "${tsan_client_tests[@]}" || exit 1
# libFuzzer needs clang (the dependency script installs it); only the fuzz targets (and what they
# link) are built there. Without them the fuzzers would be skipped without a word, so that fails.
if ! CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja "${lean[@]}" -DLM_FUZZ=ON -DLM_SANITIZE=ON \
     -DLM_BUILD_PROGRAMS=OFF -DLM_BUILD_BENCH=OFF >/dev/null ||
   ! cmake --build build/fuzz -j "$jobs" --target lm_fuzzers; then
  echo "== fuzzers: the clang fuzz configuration could not be built (see above)" >&2
  exit 1
fi

# Each run's failures are repeated at the very end, where a CI log's tail shows them.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=()
wrap=()  # a command the runs below start ctest under
run() {  # run <name> <dir> <ctest args...>
  local name=$1 dir=$2; shift 2
  local log="$logs/${name//\//_}.log"  # a run's name may hold a folder's slashes
  echo "== $name"
  (cd "$dir" && ${wrap[@]+"${wrap[@]}"} ctest --output-on-failure -j "$test_jobs" "$@") 2>&1 | tee "$log"
  if [ "${PIPESTATUS[0]}" != 0 ]; then
    status=1
    failed+=("$name")
  fi
}
# Some kernels are built without 32-bit program support: the 32-bit build is still made (it
# must compile and link), but its tests can only run where the kernel runs 32-bit programs.
probe=$logs/probe32
if printf 'int main(void){return 0;}\n' | cc -m32 -x c - -o "$probe" 2>/dev/null && "$probe" 2>/dev/null; then
  run "32-bit unit tests" build/m32 -L unit
else
  echo "== 32-bit unit tests: not run, this kernel does not run 32-bit programs (the build passed)"
fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run "sanitizer unit tests" build/asan -L unit
# The TSan runtime needs the address layout it was built for; with more mmap
# randomisation than that it may fail at start, so the runs go without ASLR.
wrap=(setarch "$(uname -m)" -R)
# GLib's own workings (under the USB device mock) are suppressed there, as explained in the file.
for part in "${tsan_parts[@]}"; do
  TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$PWD/testing/tsan/libraries.supp" \
    run "thread sanitizer $part tests" "build/tsan/$part" -L "unit|netns"
done
# Qt's own workings, which the sanitizer cannot follow, are suppressed there (each line explained).
for dir in "${tsan_client_dirs[@]}"; do
  TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$PWD/testing/tsan/client.supp" \
    run "thread sanitizer ${dir#client/src/} tests" "build/tsan/$dir"
done
wrap=()
run "fuzzers" build/fuzz -L fuzz --no-tests=error
run "all tests" build/main
for name in "${failed[@]}"; do
  echo "== FAILED in $name:"
  sed -n '/tests failed out of/,$p' "$logs/${name//\//_}.log"
done
exit $status
