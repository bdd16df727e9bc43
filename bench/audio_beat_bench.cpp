// A drum beat rendered offline the way a user's bounce renders it: 64 bars of one 16-step
// pattern at 120 BPM and 44.1 kHz (128 s), through the device callback in 8192-frame blocks.
// "basic" is 4 pads and 13 hits a bar, "heavy" 16 pads on every step (about 110 voices at
// once). "...48kFrom44k" renders the same beat at 48 kHz from its 44.1 kHz one-shots, so every
// voice is resampled, and "heavyPitched" tunes the heavy beat's pads from an octave down to
// an octave up. Prints, as JSON: start-up time (engine construction and device start), the
// time to build the beat, the render loop's real-time factor, nanoseconds per voice-frame (an
// output frame of one voice), the whole run's real-time factor and the process's peak
// resident memory.
//
// Run one beat per process, so that the peak memory is that beat's alone:
//   nolk_audio_beat_bench --benchmark_filter=^basic/
// or a beat beside its resampled forms, as figures to compare within one run:
//   taskset -c 3 nolk_audio_beat_bench --benchmark_filter=^heavy
// NOLK_BEAT_BENCH_BARS renders fewer bars (for instruction counts under valgrind).
// No figure here is a pass/fail threshold.

#include "audio/engine/PadAuditionEngine.h"
#include "tests/support/BenchAudioDevice.h"
#include "tests/support/DrumBeatScenario.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

using nolk::audio::PadAuditionEngine;
using nolk::audio::PadAuditionEngineOptions;
using nolk::test::DrumBeatScenario;
using Clock = std::chrono::steady_clock;

constexpr double kitRate = 44100.0;
constexpr double deviceRate = 48000.0;
constexpr int blockSize = 8192;

int barsToRender()
{
    const char* text = std::getenv("NOLK_BEAT_BENCH_BARS");
    const int bars = text != nullptr ? std::atoi(text) : 64;
    return bars > 0 ? bars : 64;
}

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double peakResidentMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void renderBeat(benchmark::State& state, DrumBeatScenario (*makeBeat)(const juce::File&, double, double),
                double sampleRate, double fileSampleRate)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("nolk-beat-bench", "", false);
    folder.createDirectory();
    auto beat = makeBeat(folder, sampleRate, fileSampleRate);
    const auto totalFrames = static_cast<std::int64_t>(barsToRender() * DrumBeatScenario::stepsPerBar * beat.framesPerStep());

    for (auto _ : state)
    {
        const auto started = Clock::now();
        PadAuditionEngineOptions options;
        options.maxVoices = static_cast<std::size_t>(beat.voicesNeeded());
        auto engine = std::make_unique<PadAuditionEngine>(options);
        nolk::test::BenchAudioDevice device(sampleRate, blockSize);
        engine->audioDeviceAboutToStart(&device);
        const auto deviceStarted = Clock::now();
        const double startupResidentMiB = peakResidentMiB();

        std::string error;
        if (! beat.build(*engine, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto built = Clock::now();

        juce::AudioBuffer<float> output(2, blockSize);
        std::array<float*, 2> outputs { output.getWritePointer(0), output.getWritePointer(1) };
        const juce::AudioIODeviceCallbackContext context {};
        // An exact hash of the output that a changed bit (the sign and zero's sign too) or two
        // samples trading places changes: the sum, modulo 2^64, of each sample's bit pattern mixed
        // with its channel and frame. The sum does not depend on the order it is taken in, and it
        // costs a few integer operations a sample beside the render.
        std::uint64_t hash = 0;
        for (std::int64_t frame = 0; frame < totalFrames; frame += blockSize)
        {
            const auto frames = static_cast<int>(std::min<std::int64_t>(blockSize, totalFrames - frame));
            engine->audioDeviceIOCallbackWithContext(nullptr, 0, outputs.data(), 2, frames, context);
            for (std::uint64_t channel = 0; channel < 2; ++channel)
            {
                const float* samples = outputs[channel];
                for (int i = 0; i < frames; ++i)
                {
                    std::uint32_t bits = 0;
                    std::memcpy(&bits, samples + i, sizeof bits);
                    const auto place = (static_cast<std::uint64_t>(frame + i) << 1) | channel;
                    hash += (bits ^ (place * 0x9e3779b97f4a7c15ULL)) * 0xff51afd7ed558ccdULL;
                }
            }
        }
        const auto rendered = Clock::now();
        engine->audioDeviceStopped();
        const auto health = engine->getAudioEngineHealthSnapshot();
        engine.reset();
        const auto finished = Clock::now();

        const double audioSeconds = static_cast<double>(totalFrames) / sampleRate;
        const double renderSeconds = secondsBetween(built, rendered);
        state.counters["startupSeconds"] = secondsBetween(started, deviceStarted);
        state.counters["startupPeakResidentMiB"] = startupResidentMiB;
        state.counters["buildSeconds"] = secondsBetween(deviceStarted, built);
        state.counters["renderSeconds"] = renderSeconds;
        state.counters["renderRealTimeFactor"] = renderSeconds > 0.0 ? audioSeconds / renderSeconds : 0.0;
        state.counters["nsPerVoiceFrame"] = renderSeconds * 1.0e9 / beat.voiceFrames(totalFrames);
        state.counters["wholeRealTimeFactor"] = audioSeconds / secondsBetween(started, finished);
        state.counters["voiceFrames"] = beat.voiceFrames(totalFrames);
        state.counters["voiceExhaustions"] = static_cast<double>(health.voiceExhaustions);
        // A double holds 32 bits exactly, so the hash goes out in two halves.
        state.counters["outputHashHigh"] = static_cast<double>(hash >> 32);
        state.counters["outputHashLow"] = static_cast<double>(hash & 0xffffffffULL);
    }
    state.counters["peakResidentMiB"] = peakResidentMiB();
    folder.deleteRecursively();
}

void basic(benchmark::State& state)
{
    renderBeat(state, &DrumBeatScenario::basic, kitRate, kitRate);
}
BENCHMARK(basic)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void basic48kFrom44k(benchmark::State& state)
{
    renderBeat(state, &DrumBeatScenario::basic, deviceRate, kitRate);
}
BENCHMARK(basic48kFrom44k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void heavy(benchmark::State& state)
{
    renderBeat(state, &DrumBeatScenario::heavy, kitRate, kitRate);
}
BENCHMARK(heavy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void heavy48kFrom44k(benchmark::State& state)
{
    renderBeat(state, &DrumBeatScenario::heavy, deviceRate, kitRate);
}
BENCHMARK(heavy48kFrom44k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void heavyPitched(benchmark::State& state)
{
    renderBeat(state, &DrumBeatScenario::heavyPitched, kitRate, kitRate);
}
BENCHMARK(heavyPitched)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
