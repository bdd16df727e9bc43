#!/usr/bin/env bash
# Fuzzes the way an audio file from outside goes (probe by extension and by content, import with
# conversion, the engine's decode, the waveform) with libFuzzer, in a tree built with the address
# and undefined-behaviour sanitizers. Not part of CI.
#
#   scripts/fuzz-audio-import.sh [inputs (1000000)] [jobs (8)]
#
# Starts from the seeds in tests/fuzz/audio-import-seeds (every format, and the hostile files the
# tests hold). Fails on any crash, sanitizer report, single allocation over 256 MiB or input over
# 10 s; opens slower than 200 ms are timed again, three times each, and fail when the fastest of
# the three is still slower. Prints the run's figures at the end. Environment: NOLK_FUZZ_TREE (the
# build folder, build-fuzz), NOLK_BUILD_JOBS (6), NOLK_TEST_PLUGINS_FROM (a tree whose test plug-ins
# it reuses, build), NOLK_FUZZ_CORES (the cores to run on, 2-14).
set -euo pipefail
cd "$(dirname "$0")/.."

inputs="${1:-1000000}"
jobs="${2:-8}"
tree="${NOLK_FUZZ_TREE:-build-fuzz}"
cores="${NOLK_FUZZ_CORES:-2-14}"
slow_open_ms=200

if [ ! -f "$tree/CMakeCache.txt" ]; then
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DNOLK_SANITIZE=ON -DNOLK_FUZZ=ON -DNOLK_BUILD_BENCHMARKS=OFF \
        -DNOLK_TEST_PLUGINS_FROM="${NOLK_TEST_PLUGINS_FROM:-$PWD/build}"
fi
nice -n 5 cmake --build "$tree" --parallel "${NOLK_BUILD_JOBS:-6}" --target nolk_audio_import_fuzzer

fuzzer="$PWD/$tree/tests/fuzz/nolk_audio_import_fuzzer"
work="$PWD/$tree/fuzz-audio-import"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" "$work/slow"
cp tests/fuzz/audio-import-seeds/* "$work/corpus/"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export NOLK_FUZZ_SLOW_OPEN_MS="$slow_open_ms"
export NOLK_FUZZ_SLOW_DIR="$work/slow"
per_job=$(((inputs + jobs - 1) / jobs))
started=$(date +%s)
status=0
(cd "$work" && taskset -c "$cores" "$fuzzer" -jobs="$jobs" -workers="$jobs" -runs="$per_job" \
    -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=10 -max_len=16384 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/fuzz.log" 2>&1) || status=$?
elapsed=$(($(date +%s) - started))

failed=0
reports=$(cat "$work"/fuzz-*.log 2>/dev/null | grep -cE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|out-of-memory|malloc\(.*exceeds' || true)
artifacts=$(find "$work/artifacts" -type f | wc -l)
if [ "$status" -ne 0 ] || [ "$reports" -ne 0 ] || [ "$artifacts" -ne 0 ]; then
    failed=1
    echo "Fuzzing found $reports reports and $artifacts failing inputs (exit $status); see $work/fuzz-*.log and $work/artifacts"
fi

ran=$(grep -h 'nolk fuzz figures' "$work"/fuzz-*.log | sed -E 's/.*inputs=([0-9]+).*/\1/' | paste -sd+ | bc)
opens=$(grep -h 'nolk fuzz figures' "$work"/fuzz-*.log | sed -E 's/.*opens=([0-9]+).*/\1/' | paste -sd+ | bc)
slowest_open=$(grep -h 'nolk fuzz figures' "$work"/fuzz-*.log | sed -E 's/.*slowestOpenMs=([0-9.]+).*/\1/' | sort -g | tail -1)
slowest_input=$(grep -h 'nolk fuzz figures' "$work"/fuzz-*.log | sed -E 's/.*slowestInputMs=([0-9.]+).*/\1/' | sort -g | tail -1)

# An open that was slow under the load of the run is timed again alone; the fastest of three
# tells the decoder's cost from the machine's lateness.
unset NOLK_FUZZ_SLOW_DIR
slow_again=0
retimed_slowest=0
for input in "$work"/slow/*; do
    [ -e "$input" ] || continue
    fastest=""
    for _ in 1 2 3; do
        took=$(taskset -c "$cores" "$fuzzer" "$input" 2>&1 | grep 'nolk fuzz figures' | sed -E 's/.*slowestOpenMs=([0-9.]+).*/\1/')
        if [ -z "$fastest" ] || [ "$(echo "$took < $fastest" | bc)" -eq 1 ]; then
            fastest="$took"
        fi
    done
    if [ "$(echo "$fastest > $retimed_slowest" | bc)" -eq 1 ]; then
        retimed_slowest="$fastest"
    fi
    if [ "$(echo "$fastest > $slow_open_ms" | bc)" -eq 1 ]; then
        slow_again=$((slow_again + 1))
        echo "An open takes ${fastest} ms alone: $input"
    fi
done
[ "$slow_again" -eq 0 ] || failed=1

echo "Inputs run: $ran in ${elapsed} s on $jobs jobs; opens: $opens"
echo "Slowest open under load: ${slowest_open} ms; slowest input (all steps): ${slowest_input} ms"
echo "Opens over ${slow_open_ms} ms under load: $(find "$work/slow" -type f | wc -l); slowest of them timed alone: ${retimed_slowest} ms"
echo "Crashes, sanitizer reports and allocations over 256 MiB: $reports reports, $artifacts failing inputs"
exit "$failed"
