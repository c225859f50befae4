#!/usr/bin/env bash
# Builds kestra and runs every test three ways: the normal build; the same suite
# built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan); and a
# short pass of every fuzz target (fuzz/run.sh, build-fuzz). Every build treats a
# compiler warning as an error. The tests and fuzz runs have a home directory of their own,
# empty, and none of the settings that would send a transfer log elsewhere: whatever one of
# them writes outside its own temporary directory by default lands there, and fails the check.
#   KESTRA_FUZZ_SECONDS  seconds for each fuzz target (default 30; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

home=$(mktemp -d "${TMPDIR:-/tmp}/kestra-check-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
# Runs a command as the tests run: with the empty home and no XDG or KESTRA_LOG settings.
in_test_home() {
  env -u XDG_STATE_HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u KESTRA_LOG \
    HOME="$home" "$@"
}
# Fails when anything was written in the tests' home.
home_untouched() {
  if [ -n "$(ls -A "$home")" ]; then
    echo "written in \$HOME by the $1:"
    (cd "$home" && find . -mindepth 1)
    return 1
  fi
}

echo "== build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRA_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
in_test_home ctest --test-dir build --output-on-failure -j "$jobs"
home_untouched tests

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
in_test_home ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=$?
home_untouched "sanitizer tests" || status=1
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
  in_test_home fuzz/run.sh "$seconds"
  home_untouched "fuzz runs"
fi
