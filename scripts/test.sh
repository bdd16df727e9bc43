#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every
# test: the normal build first, then the sanitizer builds.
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
    rm -f "$output"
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
run_tests build --parallel "$(nproc)" --timeout 600 -LE "$retried"
run_tests build --parallel "$(nproc)" --timeout 900 -L "$retried" --repeat until-pass:2
phase_done "plain tests"

# Builds the test binaries of the given folders in a sanitizer build folder and runs just their
# tests: run_sanitized <build folder> <cmake option> <folder>...
run_sanitized() {
    local build_dir="$1" option="$2"
    shift 2
    local targets=() labels=()
    for folder in "$@"; do
        targets+=("nolk_${folder}_tests")
        labels+=("$folder")
    done
    # The thread sanitizer must see the locks of every thread, also those inside the plug-ins the
    # tests load, so its tree builds its own; the address sanitizer's tree takes the normal build's.
    local plugins=(-DNOLK_TEST_PLUGINS_FROM="$PWD/build")
    [ "$option" = -DNOLK_SANITIZE_THREAD=ON ] && plugins=(-DNOLK_TEST_PLUGINS_FROM=)
    scripts/build.sh "$build_dir" "$option" -DNOLK_BUILD_BENCHMARKS=OFF "${plugins[@]}" -- "${targets[@]}"
    phase_done "$build_dir build"
    local pattern
    pattern="$(IFS='|'; echo "^(${labels[*]})\$")"
    # A folder's tests are one binary: under a sanitizer on a loaded machine the audio folder has
    # taken 600 s, so the limit here only catches a hang.
    run_tests "$build_dir" --parallel "$(nproc)" --timeout 1800 -L "$pattern" -LE "$retried"
    if [[ " $* " =~ " desktop " ]]; then
        run_tests "$build_dir" --parallel "$(nproc)" --timeout 1800 -L "$pattern" -L "$retried" --repeat until-pass:2
    fi
    phase_done "$build_dir tests"
}

# Address and undefined-behaviour sanitizers over the model, sequencer, audio, persistence and session
# code, the phone link, which reads what a peer on the network sends, the MCP endpoint, which reads
# what local clients send, the UI kit's readers of settings texts, and the desktop's parts driven
# inside the test process (its end-to-end binaries, which start the application, are not built here).
run_sanitized build-sanitize -DNOLK_SANITIZE=ON domain sequencer audio project runtime link ui mcp desktop
# Thread sanitizer over the lock-free code shared with the audio thread, the system-audio capture
# thread and the song export's render thread, over the phone link's cancel, which races the
# transfer client's thread, and over the MCP server's hand-over of tool calls between its worker
# threads and the message thread.
run_sanitized build-tsan -DNOLK_SANITIZE_THREAD=ON sequencer_realtime audio_realtime runtime_realtime desktop_realtime link_realtime mcp

echo "=== tests run ==="
printf '%s\n' "${test_counts[@]}"
