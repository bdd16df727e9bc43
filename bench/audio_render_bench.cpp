// The engine under a busy project, printed as JSON:
// - busyProject: rendered offline block after block as fast as it goes: real-time factor,
//   block times against each block's deadline (p50, p99, worst) and the engine's own health
//   counters;
// - renderAheadKeepAhead: in render-ahead mode, with the device's callbacks paced at real time
//   and the worker on its own thread rendering 2048-frame blocks: how often the worker falls
//   behind the device while render-ahead is engaged (underruns per minute).
//
// NOLK_ENGINE_BENCH_SECONDS sets the audio rendered per block size: 60 for a full run; it
// defaults to 5 so that a casual run stays short. No figure here is a pass/fail threshold.

#include "audio/engine/PadAuditionEngine.h"
#include "tests/support/BenchAudioDevice.h"
#include "tests/support/BusyProjectScenario.h"
#include "tests/support/PadAuditionEngineTestAccess.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using nolk::audio::PadAuditionEngine;
using nolk::audio::PadAuditionEngineOptions;

constexpr double sampleRate = 48000.0;

double renderSeconds()
{
    const char* text = std::getenv("NOLK_ENGINE_BENCH_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 5.0;
    return seconds > 0.0 ? seconds : 5.0;
}

double percentile(std::vector<double> sorted, double fraction)
{
    if (sorted.empty())
        return 0.0;
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

void busyProject(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("nolk-engine-bench", "", false);
    folder.createDirectory();

    // Room for every voice the 128 pads can hold (4 each), so that nothing is stolen.
    PadAuditionEngineOptions options;
    options.maxVoices = PadAuditionEngineOptions::largestVoicePool;
    auto engine = std::make_unique<PadAuditionEngine>(options);
    nolk::test::BenchAudioDevice device(sampleRate, blockSize);
    engine->audioDeviceAboutToStart(&device);
    std::string error;
    if (! nolk::test::BusyProjectScenario::build(*engine, folder, sampleRate, error))
    {
        state.SkipWithError(error.c_str());
        folder.deleteRecursively();
        return;
    }

    juce::AudioBuffer<float> output(2, blockSize);
    std::array<float*, 2> outputs { output.getWritePointer(0), output.getWritePointer(1) };
    const juce::AudioIODeviceCallbackContext context {};
    const int blocks = static_cast<int>(renderSeconds() * sampleRate / blockSize);
    std::vector<double> blockMicros(static_cast<std::size_t>(blocks));
    const double deadlineMicros = blockSize * 1000000.0 / sampleRate;
    double totalSeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int block = 0; block < blocks; ++block)
        {
            const auto before = std::chrono::steady_clock::now();
            engine->audioDeviceIOCallbackWithContext(nullptr, 0, outputs.data(), 2, blockSize, context);
            const auto after = std::chrono::steady_clock::now();
            blockMicros[static_cast<std::size_t>(block)] =
                std::chrono::duration<double, std::micro>(after - before).count();
        }
        totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    std::sort(blockMicros.begin(), blockMicros.end());
    const auto health = engine->getAudioEngineHealthSnapshot();
    const double audioSeconds = static_cast<double>(blocks) * blockSize / sampleRate * state.iterations();
    state.counters["blockSize"] = blockSize;
    state.counters["audioSeconds"] = audioSeconds;
    state.counters["realTimeFactor"] = totalSeconds > 0.0 ? audioSeconds / totalSeconds : 0.0;
    state.counters["deadlineMicros"] = deadlineMicros;
    state.counters["p50Micros"] = percentile(blockMicros, 0.50);
    state.counters["p99Micros"] = percentile(blockMicros, 0.99);
    state.counters["worstMicros"] = blockMicros.empty() ? 0.0 : blockMicros.back();
    state.counters["callbackAverageMs"] = health.callbackAverageMs;
    state.counters["callbackMaximumMs"] = health.callbackMaximumMs;
    state.counters["voiceExhaustions"] = static_cast<double>(health.voiceExhaustions);
    state.counters["schedulerOverflows"] = static_cast<double>(health.schedulerOverflows);
    state.counters["maxEventsSeen"] = health.maxEventsSeen;

    engine->audioDeviceStopped();
    engine.reset();
    folder.deleteRecursively();
}
BENCHMARK(busyProject)->Arg(128)->Arg(512)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The device's callbacks at the pace of a sound card: each block is due one block after the
// one before, whatever the callback took. A wake-up later than a whole block is counted and the
// pace starts again from it, as a card goes on after an overrun instead of calling back the
// missed blocks at once; many of them say the machine was too busy to measure the worker.
void renderAheadKeepAhead(benchmark::State& state)
{
    using Access = nolk::audio::PadAuditionEngineTestAccess;
    constexpr int workerBlockSize = 2048;
    const int blockSize = static_cast<int>(state.range(0));
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("nolk-keep-ahead-bench", "", false);
    folder.createDirectory();

    PadAuditionEngineOptions options;
    options.mode = PadAuditionEngineOptions::renderAheadMode;
    auto engine = std::make_unique<PadAuditionEngine>(options);
    nolk::test::BenchAudioDevice device(sampleRate, blockSize);
    engine->audioDeviceAboutToStart(&device);
    engine->setRenderAheadProcessBlockSize(workerBlockSize);
    std::string error;
    if (! engine->reprepareForProcessBlockSize()
        || ! nolk::test::BusyProjectScenario::build(*engine, folder, sampleRate, error))
    {
        state.SkipWithError(error.empty() ? "the engine could not be prepared" : error.c_str());
        engine->audioDeviceStopped();
        folder.deleteRecursively();
        return;
    }

    juce::AudioBuffer<float> output(2, blockSize);
    std::array<float*, 2> outputs { output.getWritePointer(0), output.getWritePointer(1) };
    const juce::AudioIODeviceCallbackContext context {};
    const auto blockDuration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(blockSize / sampleRate));
    const int warmUpBlocks = static_cast<int>(sampleRate / blockSize); // one second, not counted
    const int blocks = static_cast<int>(renderSeconds() * sampleRate / blockSize);
    const auto& diagnostics = Access::diagnostics(*engine);

    std::uint64_t engagedBlocks = 0, underrunsWhileEngaged = 0, engagements = 0, lateWakeUps = 0;
    for (auto _ : state)
    {
        auto due = std::chrono::steady_clock::now();
        for (int block = 0; block < warmUpBlocks + blocks; ++block)
        {
            const bool engagedBefore = Access::renderAheadEngaged(*engine);
            const auto underrunsBefore = diagnostics.renderAheadUnderruns.load();
            engine->audioDeviceIOCallbackWithContext(nullptr, 0, outputs.data(), 2, blockSize, context);
            const bool engagedAfter = Access::renderAheadEngaged(*engine);
            if (block >= warmUpBlocks)
            {
                if (engagedBefore && engagedAfter)
                {
                    ++engagedBlocks;
                    underrunsWhileEngaged += diagnostics.renderAheadUnderruns.load() - underrunsBefore;
                }
                engagements += ! engagedBefore && engagedAfter ? 1 : 0;
            }
            due += blockDuration;
            const auto now = std::chrono::steady_clock::now();
            if (now > due + blockDuration)
            {
                ++lateWakeUps;
                due = now;
            }
            std::this_thread::sleep_until(due);
        }
    }

    const double engagedMinutes = static_cast<double>(engagedBlocks) * blockSize / sampleRate / 60.0;
    state.counters["blockSize"] = blockSize;
    state.counters["workerBlockSize"] = workerBlockSize;
    state.counters["engagedSeconds"] = engagedMinutes * 60.0;
    state.counters["underrunsWhileEngaged"] = static_cast<double>(underrunsWhileEngaged);
    state.counters["underrunsPerMinute"] = engagedMinutes > 0.0 ? underrunsWhileEngaged / engagedMinutes : 0.0;
    state.counters["engagements"] = static_cast<double>(engagements);
    state.counters["lateWakeUps"] = static_cast<double>(lateWakeUps);
    state.counters["workerBlocksRendered"] = static_cast<double>(diagnostics.renderAheadBlocksRendered.load());

    engine->audioDeviceStopped();
    engine.reset();
    folder.deleteRecursively();
}
BENCHMARK(renderAheadKeepAhead)->Arg(128)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string cpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0)
        {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown";
}

// Renders at real-time priority when the system allows it, as a sound card's thread would.
bool tryRealTimePriority()
{
    sched_param parameters {};
    parameters.sched_priority = std::min(80, sched_get_priority_max(SCHED_FIFO));
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    std::string jsonFormat = "--benchmark_format=json";
    const bool formatGiven = std::any_of(arguments.begin(), arguments.end(), [](const char* argument) {
        return std::string(argument).rfind("--benchmark_format", 0) == 0;
    });
    if (! formatGiven)
        arguments.push_back(jsonFormat.data());
    int count = static_cast<int>(arguments.size());

    benchmark::AddCustomContext("cpu", cpuModel());
    benchmark::AddCustomContext("realTimePriority", tryRealTimePriority() ? "on" : "off");
    benchmark::AddCustomContext("renderedSecondsPerBlockSize", std::to_string(renderSeconds()));
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
