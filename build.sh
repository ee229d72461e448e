#!/usr/bin/env bash
# One entry point for developers and CI on Debian 12:
#   ./build.sh run    install what is missing, build, start Tranzora
#   ./build.sh test   install what is missing, build, run the whole test suite
# BUILD_DIR (default: build) and SANITIZE=1 (AddressSanitizer + UBSan) select the build;
# BENCHMARKS=1 builds the benchmarks (bench/) too.
set -euo pipefail
cd "$(dirname "$0")"

action=${1:-}
case "$action" in
    run | test | build) ;;
    *)
        echo "usage: $0 run|test|build" >&2
        exit 2
        ;;
esac

scripts/install-deps.sh

build_dir=${BUILD_DIR:-build}
build_type=${BUILD_TYPE:-RelWithDebInfo}
sanitize=OFF
[ "${SANITIZE:-0}" = 1 ] && sanitize=ON
benchmarks=OFF
[ "${BENCHMARKS:-0}" = 1 ] && benchmarks=ON

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DTRANZORA_SANITIZE="$sanitize" -DTRANZORA_BENCHMARKS="$benchmarks" >/dev/null
cmake --build "$build_dir" -- -j"$(nproc)"

case "$action" in
    run) exec "$build_dir/bin/tranzora" ;;
    test)
        cd "$build_dir"
        exec ctest --output-on-failure --timeout 600 -j"$(nproc)"
        ;;
esac
