#!/usr/bin/env bash
# Builds the sanitizer trees' test binaries, the address sanitizer's tree and then the thread
# sanitizer's, for the test command, which runs a tree's tests as soon as its build has ended:
# build-sanitizer-trees.sh <status folder> <seconds since the epoch at which the test run began>.
# A tree's output goes to <status folder>/<tree>.log; then <tree>.status receives its exit status
# and the seconds since the test run began. A failed tree ends the builds.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-folders.sh
status_dir="$1"
run_began="$2"

build_tree() {
    local build_dir="$1" option="$2"
    shift 2
    local targets=()
    for folder in "$@"; do
        targets+=("nolk_${folder}_tests")
    done
    # The thread sanitizer must see the locks of every thread, also those inside the plug-ins the
    # tests load, so its tree builds its own; the address sanitizer's tree takes the normal build's.
    local plugins=(-DNOLK_TEST_PLUGINS_FROM="$PWD/build")
    [ "$option" = -DNOLK_SANITIZE_THREAD=ON ] && plugins=(-DNOLK_TEST_PLUGINS_FROM=)
    local status=0
    scripts/build.sh "$build_dir" "$option" -DNOLK_BUILD_BENCHMARKS=OFF "${plugins[@]}" -- "${targets[@]}" \
        > "$status_dir/$build_dir.log" 2>&1 || status=$?
    echo "$status $(($(date +%s) - run_began))" > "$status_dir/$build_dir.status.part"
    mv "$status_dir/$build_dir.status.part" "$status_dir/$build_dir.status"
    return "$status"
}

build_tree build-sanitize -DNOLK_SANITIZE=ON "${asan_folders[@]}" &&
    build_tree build-tsan -DNOLK_SANITIZE_THREAD=ON "${tsan_folders[@]}"
