#!/usr/bin/env bash
# Remakes the picture of kestra's main menu in docs/: the real kestra, started in a
# pseudo-terminal on the shipped screens and the demo settings, its screen read through
# libvterm (the terminal test harness) and drawn as SVG.
#
#   tools/screenshot.sh [BUILD_DIR [OUT.svg [KEY...]]]
#
# KEYs are pressed first, one at a time, so "tools/screenshot.sh build batch.svg B"
# pictures the batch menu.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/main-menu.svg}
shift $(($# < 2 ? $# : 2))

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! cmake --build "$build" --target kestra_screenshot screens >/dev/null; then
    echo "screenshot: kestra_screenshot is built with the terminal tests (libvterm);" \
        "see scripts/deps.sh" >&2
    exit 1
fi
"$build/kestra_screenshot" "$build/screens/image" "$root/demo/param.dat" "$out" "$@"
echo "screenshot: wrote $out"
