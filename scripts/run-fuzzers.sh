#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang in their own build folder and runs each
# for FUZZ_SECONDS seconds (default 60) on a copy of its seed corpus, so the corpus in the
# repository stays as it is. Fails when any target finds an input that crashes it, leaks,
# hangs or breaks its checks; the input is kept in <build>/fuzz-findings/<target>/.
#   FUZZ_SECONDS=600 scripts/run-fuzzers.sh          every target for ten minutes
#   FUZZ_TARGETS="fuzz_decode" scripts/run-fuzzers.sh  one target
# FUZZ_BUILD_DIR (default: build-fuzz) selects the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}

scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DTRANZORA_FUZZ=ON >/dev/null
cmake --build "$build_dir" --target fuzzers -- -j"$(nproc)"

targets=${FUZZ_TARGETS:-$(cat "$build_dir/fuzzers.txt")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The leaks of libraries not ours, as in the ASan build's tests.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}

failed=()
for target in $targets; do
    corpus="$work/$target"
    mkdir -p "$corpus"
    [ -d "tests/fuzz/corpus/$target" ] && cp -r "tests/fuzz/corpus/$target/." "$corpus/"
    findings="$build_dir/fuzz-findings/$target"
    mkdir -p "$findings"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
        -print_final_stats=1 -artifact_prefix="$findings/")
    [ -f "tests/fuzz/$target.dict" ] && options+=(-dict="tests/fuzz/$target.dict")
    echo "== $target: ${seconds} s"
    if ! "$build_dir/bin/$target" "${options[@]}" "$corpus" >"$work/$target.log" 2>&1; then
        tail -n 60 "$work/$target.log"
        echo "== $target: FOUND A FAILING INPUT, kept in $findings/" >&2
        failed+=("$target")
    else
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$work/$target.log" || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found failing inputs in: ${failed[*]}" >&2
    exit 1
fi
echo "Fuzzing found nothing."
