#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every
# test: the normal build first, then the sanitizer builds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh

# What this machine offers, first in the log: a failure under load reads differently from one on a
# quiet machine.
echo "test machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# Runs one build folder's tests: run_tests <build folder> [ctest options...]. A failing run ends
# with its failed checks gathered from the log, so they stand at the end of a long output.
run_tests() {
    local build_dir="$1"
    shift
    if ctest --test-dir "$build_dir" --output-on-failure "$@"; then
        return 0
    fi
    echo "=== failed checks in $build_dir ($(nproc) processors, load average $(cut -d" " -f1-3 /proc/loadavg)) ==="
    grep -h -A8 -E ': Failure$|Sanitizer|\*\*\*(Timeout|Exception)' "$build_dir"/Testing/Temporary/LastTest*.log \
        | head -n 400 || true
    return 1
}

scripts/build.sh build
run_tests build --parallel "$(nproc)" --timeout 600

# Builds the test binaries of the given folders in a sanitizer build folder and
# runs just their tests: run_sanitized <build folder> <cmake option> <folder>...
run_sanitized() {
    local build_dir="$1" option="$2"
    shift 2
    local targets=() labels=()
    for folder in "$@"; do
        targets+=("nolk_${folder}_tests")
        labels+=("$folder")
    done
    scripts/build.sh "$build_dir" "$option" -DNOLK_BUILD_BENCHMARKS=OFF -- "${targets[@]}"
    local pattern
    pattern="$(IFS='|'; echo "^(${labels[*]})\$")"
    # A folder's tests are one binary: under a sanitizer on a loaded machine the audio folder has
    # taken 600 s, so the limit here only catches a hang.
    run_tests "$build_dir" --parallel "$(nproc)" --timeout 1800 -L "$pattern"
}

# Address and undefined-behaviour sanitizers over the model, sequencer, audio, persistence and session
# code, the phone link, which reads what a peer on the network sends, the MCP endpoint, which reads
# what local clients send, and the UI kit's readers of settings texts.
run_sanitized build-sanitize -DNOLK_SANITIZE=ON domain sequencer audio project runtime link ui mcp
# Thread sanitizer over the lock-free code shared with the audio thread, the system-audio capture
# thread and the song export's render thread, over the phone link's cancel, which races the
# transfer client's thread, and over the MCP server's hand-over of tool calls between its worker
# threads and the message thread.
run_sanitized build-tsan -DNOLK_SANITIZE_THREAD=ON sequencer_realtime audio_realtime runtime_realtime desktop_realtime link_realtime mcp
