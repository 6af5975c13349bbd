#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info unless BUILD_TYPE says otherwise).
#   scripts/build.sh                 the program only: what scripts/run needs
#   scripts/build.sh --all           with the tests, the benchmarks and the screenshot tool
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
if [ "${1:-}" = "--all" ]; then
  "$root/scripts/deps.sh" --test
  options=(-DKETTERLY_TESTS=ON -DKETTERLY_BENCHMARKS=ON -DKETTERLY_TOOLS=ON)
  targets=()
else
  "$root/scripts/deps.sh"
  options=()
  targets=(--target ketterly sample_database)
fi
# KETTERLY_CMAKE_ARGS: further options, e.g. -DKETTERLY_SANITIZE=ON (scripts/test --sanitize).
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${options[@]}" \
  ${KETTERLY_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
