#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan, UBSan, libFuzzer) in build-fuzz and runs
# each for SECONDS, starting from its seed corpus in fuzz/corpus/<target>. Prints the
# executions and findings of every target; exits non-zero on any finding.
#   fuzz/run.sh SECONDS [TARGET...]
# FUZZ_JOBS targets run at once (default: the number of processors); FUZZ_BUILD
# names the build directory. Inputs found so far are kept in $FUZZ_BUILD/corpus,
# findings in $FUZZ_BUILD/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
build=${FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}
all_targets=(fields reply line_edit key_decoder screen_image dos_names words terminal_filter jmodem
  ymodem_receiver zfile_headers telnet)
targets=("$@")
[ $# -gt 0 ] || targets=("${all_targets[@]}")

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
cat >"$probe/probe.cpp" <<'CPP'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
CPP
cxx=
for candidate in ${FUZZ_CXX:-} clang++ clang++-14; do
  command -v "$candidate" >/dev/null || continue
  if "$candidate" -std=c++20 -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" \
       -o "$probe/probe" 2>/dev/null; then
    cxx=$candidate
    break
  fi
done
if [ -z "$cxx" ]; then
  echo "fuzz: no clang++ with libFuzzer (scripts/deps.sh installs clang and libclang-rt-14-dev)" >&2
  exit 2
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRA_SANITIZE=ON -DKESTRA_FUZZ=ON -DKESTRA_TESTS=OFF -DKESTRA_WERROR=ON >/dev/null
cmake --build "$build" --target fuzz_targets

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_one() {
  local t=$1
  local corpus=$build/corpus/$t findings=$build/findings/$t log=$build/logs/$t.log
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$build/logs"
  local status=0
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$t.status"
}

running=0
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-14s %14s %8s %9s\n' target executions corpus findings
for t in "${targets[@]}"; do
  log=$build/logs/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(find "$build/corpus/$t" -type f | wc -l)
  found=$(find "$build/findings/$t" -type f \( -name 'crash-*' -o -name 'leak-*' \
    -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  status=$(cat "$build/logs/$t.status")
  if [ "$status" -ne 0 ] && [ "$found" -eq 0 ]; then
    found=1 # ended abnormally without leaving an input behind
  fi
  printf '%-14s %14s %8s %9s\n' "$t" "${execs:-?}" "$corpus" "$found"
  [ "$found" -eq 0 ] || failed=1
done
if [ "$failed" -ne 0 ]; then
  for t in "${targets[@]}"; do
    [ "$(cat "$build/logs/$t.status")" -eq 0 ] && continue
    echo "== $t (exit $(cat "$build/logs/$t.status")): $build/logs/$t.log"
    grep -E 'ERROR|invariant broken|runtime error|SUMMARY|artifact_prefix|Test unit written' \
      "$build/logs/$t.log" | head -20
    ls "$build/findings/$t"
  done
  exit 1
fi
