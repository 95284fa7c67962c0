#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, its test binaries
# once more each whole and shuffled, the fuzz targets (in CI or with
# BRENVIK_FUZZ=1), a build with clang, the machine link's tests under
# ThreadSanitizer, then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
. scripts/stage.sh

# A failing test's report needs functions, files and lines: line tables are
# all it takes, and full debug information would make the build two fifths
# slower.
plain_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" &&
  cmake --build build -j "$jobs"
}
# The tests built by the other compiler, which refuses other things.
clang_build() {
  CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DBRENVIK_BUILD_BENCH=OFF -DBRENVIK_BUILD_FUZZ=OFF &&
  cmake --build build-clang -j "$jobs"
}
# CTest runs every test in a process of its own; here each binary runs its
# tests one after the other in one process, in an order shuffled by a seed
# that is printed, so that a test leaning on what another left behind shows.
# The binaries run side by side, each with its own log.
shuffled_tests() {
  local seed=$(( RANDOM % 99999 + 1 ))
  echo "shuffle seed $seed (again: build/bin/<binary> --gtest_shuffle --gtest_random_seed=$seed)"
  printf '%s\n' build/bin/*_tests | xargs -P "$jobs" -I{} bash -c '
    log=$1.shuffled.log
    if "$1" --gtest_shuffle --gtest_random_seed="$2" --gtest_brief=1 > "$log" 2>&1; then
      echo "$(basename "$1"): passed"
    else
      echo "$(basename "$1") FAILED with seed $2:"; tail -n 60 "$log"; exit 1
    fi' _ {} "$seed"
}
asan_build() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRENVIK_SANITIZE=ON -DBRENVIK_BUILD_BENCH=OFF &&
  cmake --build build-asan -j "$jobs"
}
# The machine link runs its transfers, port watch and answers on threads of
# their own: its tests, and only they, also run under ThreadSanitizer.
tsan_build() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DBRENVIK_SANITIZE_THREAD=ON -DBRENVIK_BUILD_APP=OFF -DBRENVIK_BUILD_BENCH=OFF -DBRENVIK_BUILD_FUZZ=OFF &&
  cmake --build build-tsan -j "$jobs" --target machinecomm_tests
}

stage "plain build" plain_build
QT_QPA_PLATFORM=offscreen stage "plain tests" ctest --test-dir build -j "$jobs" --output-on-failure
QT_QPA_PLATFORM=offscreen stage "shuffled tests" shuffled_tests

if [ "${CI:-}" = "true" ] || [ "${BRENVIK_FUZZ:-}" = "1" ]; then
  stage fuzz ./scripts/fuzz.sh
fi

stage "clang build" clang_build
QT_QPA_PLATFORM=offscreen stage "clang tests" ctest --test-dir build-clang -j "$jobs" --output-on-failure

stage "thread-checked build" tsan_build
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  stage "thread-checked link tests" build-tsan/bin/machinecomm_tests --gtest_brief=1

stage "sanitized build" asan_build
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
  stage "sanitized tests" ctest --test-dir build-asan -j "$jobs" --output-on-failure
