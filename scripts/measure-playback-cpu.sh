#!/usr/bin/env bash
# The CPU the application takes to play the heavy drum beat through a JACK dummy server at
# 44.1 kHz and at 48 kHz (bench/desktop_playback_bench.cpp), run a few times over, with each
# run's figures, their ratio (48 kHz over 44.1 kHz) and the spread. For people, not for CI:
# a run takes about three minutes.
#
#   scripts/measure-playback-cpu.sh [build folder] [runs] [cores]
#
# cores: a taskset list for everything a run starts (the application, its JACK server and its
# display), e.g. 5,6; pick quiet ones on a shared machine. NOLK_PLAYBACK_CPU_SECONDS (default 60)
# sets the measured seconds of each rate, NOLK_PLAYBACK_STUDIO another build of the application
# to measure (an earlier commit's, to compare).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
runs="${2:-3}"
cores="${3:-}"
bench="$build/bench/nolk_desktop_playback_bench"
if [ ! -x "$bench" ]; then
    echo "no $bench: nice cmake --build $build --parallel 4 --target nolk_desktop_playback_bench" >&2
    exit 1
fi

pin=()
if [ -n "$cores" ]; then
    pin=(taskset -c "$cores")
fi

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
for run in $(seq "$runs"); do
    "${pin[@]}" "$bench" --benchmark_format=json 2>/dev/null >"$results.$run" || true
    cat "$results.$run" >>"$results"
    rm -f "$results.$run"
    echo "run $run of $runs done" >&2
done

python3 - "$results" <<'EOF'
import json, re, statistics, sys

text = open(sys.argv[1]).read()
# One JSON document per run, one after another.
decoder, position, runs = json.JSONDecoder(), 0, []
while position < len(text):
    match = re.compile(r"\s*").match(text, position)
    position = match.end()
    if position >= len(text):
        break
    document, position = decoder.raw_decode(text, position)
    figures = {}
    for benchmark in document.get("benchmarks", []):
        if benchmark.get("error_occurred"):
            print("a run failed:", benchmark.get("error_message"), file=sys.stderr)
            continue
        figures[int(benchmark["sampleRate"])] = benchmark
    runs.append(figures)

print(f"{'run':>4} {'rate':>6} {'process %':>10} {'render-ahead %':>15} {'busiest other %':>16}")
ratios, worker_ratios = [], []
for number, figures in enumerate(runs, 1):
    for rate in sorted(figures):
        b = figures[rate]
        print(f"{number:>4} {rate:>6} {b['processCpuPercent']:>10.2f} {b['renderAheadCpuPercent']:>15.2f}"
              f" {b['busiestOtherThreadCpuPercent']:>16.2f}")
    if 44100 in figures and 48000 in figures:
        ratios.append(figures[48000]["processCpuPercent"] / figures[44100]["processCpuPercent"])
        if figures[44100]["renderAheadCpuPercent"] > 0:
            worker_ratios.append(figures[48000]["renderAheadCpuPercent"] / figures[44100]["renderAheadCpuPercent"])
for name, values in (("process", ratios), ("render-ahead", worker_ratios)):
    if values:
        print(f"48 kHz / 44.1 kHz, {name}: median {statistics.median(values):.2f}, "
              f"from {min(values):.2f} to {max(values):.2f} over {len(values)} runs")
EOF
