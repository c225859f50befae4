#!/usr/bin/env bash
# Builds kestra and runs every test three ways: the normal build; the same suite
# built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan); and a
# short pass of every fuzz target (fuzz/run.sh, build-fuzz). Every build treats a
# compiler warning as an error.
#   KESTRA_FUZZ_SECONDS  seconds for each fuzz target (default 30; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRA_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRA_SANITIZE=ON \
  -DKESTRA_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
# A sanitizer report aborts the process, so that it can't pass for one of kestra's
# own exit statuses (a report's default status, 1, is the failure stop's). Reports
# also go to files: a child whose status kestra never reads (kcmd, a stand-in
# transfer program) fails the run through them. No leak suppressions are needed:
# the stops call exit() from deep inside the program, but what their callers hold
# is still on the stack then, and LeakSanitizer counts it as reachable.
reports=$PWD/build-asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="abort_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
status=0
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  echo "sanitizer reports:"
  for report in "$reports"/*; do
    echo "-- $report"
    cat "$report"
  done
  status=1
fi
unset ASAN_OPTIONS UBSAN_OPTIONS
[ "$status" -eq 0 ] || exit "$status"

seconds=${KESTRA_FUZZ_SECONDS:-30}
if [ "$seconds" -gt 0 ]; then
  echo "== fuzz, ${seconds}s a target"
  fuzz/run.sh "$seconds"
fi
