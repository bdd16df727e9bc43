#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every
# test: the normal build first, then its tests while the sanitizer trees build beside them, then
# each sanitizer tree's tests.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase's time, in seconds since the start, goes to the log: what a slow run spent its time on.
started_at=$SECONDS
phase_done() {
    echo "=== $1 done after $((SECONDS - started_at)) s ==="
}

scripts/install-dependencies.sh
phase_done "install"

# What this machine offers, first in the log: a failure under load reads differently from one on a
# quiet machine.
echo "test machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# Each ctest run's count of tests, gathered for the end of the output: a run that selected no test
# is an error, and the last lines say how many tests every tree ran.
test_counts=()
# Every test that needed another attempt, in any tree, for the end of the output too.
retried_tests=()

# The tests of a ctest run's output that started more than once, each with how often: every start
# after the first is a retry.
tests_started_again() {
    sed -nE 's/^ *Start +[0-9]+: ([^ ]+)$/\1/p' "$1" | sort | uniq -c | awk '$1 > 1 { print $2 " (" $1 " attempts)" }'
}
# The test cases a ctest run's output says failed, in any attempt, on one line; a parameterised
# case's line carries its parameter before the time.
failed_cases() {
    sed -nE 's/^\[  FAILED  \] ([^ ,]+)(, where GetParam\(\) = .*)? \([0-9]+ ms\)$/\1/p' "$1" | sort -u | paste -sd ' '
}

# Runs one build folder's tests: run_tests <build folder> [ctest options...]. The run ends with
# the failed checks gathered from the log, so they stand at the end of a long output; checks that
# failed on a first try and passed on a second are shown too.
run_tests() {
    local build_dir="$1"
    shift
    local status=0 output
    output="$(mktemp)"
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error "$@" 2>&1 | tee "$output" || status=$?
    test_counts+=("$build_dir $*: $(grep -E 'tests passed|No tests were found' "$output" | tail -n 1)")
    local again
    again="$(tests_started_again "$output")"
    if [ -n "$again" ]; then
        local cases
        cases="$(failed_cases "$output")"
        echo "=== tests that needed another attempt in $build_dir: $(echo "$again" | paste -sd ' ');" \
            "the cases that failed: ${cases:-none named} ==="
        while read -r line; do
            retried_tests+=("$build_dir $line: ${cases:-no case named}")
        done <<< "$again"
    fi
    rm -f "$output"
    # A test process's forked child can be left behind: under the address sanitizer a child that
    # allocates between fork and exec (the framework's theme lookup does) waits forever on a lock
    # another thread held at the fork. Such strays would take a processor for the rest of the run.
    local strays
    strays="$(pgrep -f "^$PWD/$build_dir/tests/" || true)"
    if [ -n "$strays" ]; then
        echo "=== ended $(echo "$strays" | wc -l) test process(es) left running in $build_dir ==="
        kill -KILL $strays 2>/dev/null || true
    fi
    local failures
    failures="$(grep -h -A8 -E ': Failure$|ERROR: AddressSanitizer|WARNING: ThreadSanitizer|runtime error:' \
        "$build_dir"/Testing/Temporary/LastTest.log 2>/dev/null | head -n 400 || true)"
    if [ -n "$failures" ]; then
        local load
        load="$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
        if [ "$status" -eq 0 ]; then
            echo "=== checks that failed once and passed when run again, in $build_dir ($load) ==="
        else
            echo "=== failed checks in $build_dir ($load) ==="
        fi
        echo "$failures"
    fi
    return "$status"
}

# The desktop's tests drive real windows on a virtual display, a JACK server of their own and, in
# the end-to-end ones (label e2e), the real application with real input events; on a loaded
# machine one of their many waits can still miss now and then, so a failing shard of theirs runs
# once more. Its first failure stays in the output above. Everything else gets one try.
retried='^(desktop|e2e)$'

scripts/build.sh build
phase_done "plain build"

# The sanitizer trees compile in the background at the lowest priority while the tests run and
# take the processor time the tests leave (on two cores the tests take most of it: the address
# sanitizer's build gets through about a third of its steps beside the normal tree's tests). One
# tree at a time, so memory stays that of one build. A tree's build output is shown when its
# tests begin.
source scripts/sanitizer-folders.sh
builds="$(mktemp -d)"
setsid nice -n 19 scripts/build-sanitizer-trees.sh "$builds" "$(($(date +%s) - (SECONDS - started_at)))" &
builder=$!
trap 'kill -- -"$builder" 2>/dev/null || true; rm -rf "$builds"' EXIT

run_tests build --parallel "$(nproc)" --timeout 600 -LE "$retried"
# Those shards mostly wait on a started application, so twice as many as there are processors run
# at once, but never more than JACK's eight registry slots hold servers.
processors="$(nproc)"
waiting_shards=$((2 * processors))
[ "$waiting_shards" -gt 8 ] && waiting_shards=8
run_tests build --parallel "$waiting_shards" --timeout 900 -L "$retried" --repeat until-pass:2
phase_done "plain tests"

# Waits for a sanitizer tree's background build and shows its output; fails when the build did.
await_sanitizer_build() {
    local build_dir="$1"
    until [ -f "$builds/$build_dir.status" ]; do
        if ! kill -0 "$builder" 2>/dev/null && [ ! -f "$builds/$build_dir.status" ]; then
            echo "=== the sanitizer builds ended before $build_dir was built ==="
            cat "$builds"/*.log 2>/dev/null || true
            return 1
        fi
        sleep 5
    done
    cat "$builds/$build_dir.log"
    local status elapsed
    read -r status elapsed < "$builds/$build_dir.status"
    echo "=== $build_dir build done after $elapsed s (beside the tests before it) ==="
    return "$status"
}

# Runs the tests of the given folders in a sanitizer build folder: test_sanitized <build folder> <folder>...
test_sanitized() {
    local build_dir="$1"
    shift
    local pattern
    pattern="$(IFS='|'; echo "^($*)\$")"
    # A folder's tests are one binary: under a sanitizer on a loaded machine the audio folder has
    # taken 600 s, so the limit here only catches a hang.
    run_tests "$build_dir" --parallel "$(nproc)" --timeout 1800 -L "$pattern" -LE "$retried"
    if [[ " $* " =~ " desktop " ]]; then
        run_tests "$build_dir" --parallel "$(nproc)" --timeout 1800 -L "$pattern" -L "$retried" --repeat until-pass:2
    fi
    phase_done "$build_dir tests"
}

await_sanitizer_build build-sanitize
test_sanitized build-sanitize "${asan_folders[@]}"
await_sanitizer_build build-tsan
test_sanitized build-tsan "${tsan_folders[@]}"

echo "=== tests run ==="
printf '%s\n' "${test_counts[@]}"
echo "=== tests that needed another attempt ==="
if [ "${#retried_tests[@]}" -eq 0 ]; then
    echo "none"
else
    printf '%s\n' "${retried_tests[@]}"
fi
