#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info unless BUILD_TYPE says otherwise).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
build="${BUILD_DIR:-$root/build}"
# KETTERLY_CMAKE_ARGS: further options, e.g. -DKETTERLY_SANITIZE=ON (scripts/test --sanitize).
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${KETTERLY_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
