#!/usr/bin/env bash
# Measures kestra against dialog and whiptail and the floor, on this machine, in one run.
# Builds kestra in Release in its own build directory (build-bench, or $BENCH_BUILD), then
# hands over to bench.py; its options pass through (bench/run.sh --help). Extra CMake options
# for that build: BENCH_CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build-bench}

scripts/deps.sh cmake ninja-build g++ python3 dialog whiptail strace valgrind socat lrzsz ckermit gkermit

# BENCH_CMAKE_ARGS is split at blanks, quotes included but nothing else of the shell's
# (xargs reads quotes as the shell does and runs nothing of what it reads):
# BENCH_CMAKE_ARGS='"-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc"'
mapfile -t extra < <(xargs -r -n1 printf '%s\n' <<<"${BENCH_CMAKE_ARGS:-}")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRA_TESTS=OFF \
  "${extra[@]}" >/dev/null
# Everything but the tests: kestra, kcmd and, where they exist, the screens.
cmake --build "$build" -j "$(nproc)" >/dev/null

exec /usr/bin/python3 bench/bench.py --build "$build" "$@"
