#!/usr/bin/env bash
# Measures kestra against dialog and whiptail and the floor, on this machine, in one run.
# Builds kestra in Release in its own build directory (build-bench, or $BENCH_BUILD), then
# hands over to bench.py; its options pass through (bench/run.sh --help). Extra CMake options
# for that build: BENCH_CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build-bench}

packages=(cmake ninja-build g++ python3 dialog whiptail strace)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# BENCH_CMAKE_ARGS is split as the shell would, quotes included:
# BENCH_CMAKE_ARGS='"-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc"'
eval "extra=(${BENCH_CMAKE_ARGS:-})"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRA_TESTS=OFF \
  "${extra[@]}" >/dev/null
# Everything but the tests: kestra, kcmd and, where they exist, the screens.
cmake --build "$build" -j "$(nproc)" >/dev/null

exec /usr/bin/python3 bench/bench.py --build "$build" "$@"
