#include "sequencer/Pattern.h"
#include "sequencer/PlaybackSnapshotBuilders.h"
#include "sequencer/realtime/SequencerPlaybackScheduler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace nolk::sequencer;

// The playback road: building a snapshot after an edit (message thread) and scheduling one
// audio block from it (audio thread), on the largest snapshots the builders produce.

namespace
{
constexpr int fullNotes = PatternPlaybackSnapshot::noteCapacity;

// 8192 notes spread evenly over the pattern, on `lanes` pad and key pairs.
Pattern fullPattern(int bars, int pads, int keys)
{
    Pattern pattern;
    pattern.patternId = 1;
    pattern.bars = bars;
    pattern.swingPercent = 62;
    const std::int64_t length = 384LL * bars;
    for (int pad = 0; pad < pads; ++pad)
    {
        PadPhrase phrase;
        phrase.phraseId = static_cast<std::uint64_t>(pad + 1);
        phrase.globalPadIndex = static_cast<std::uint8_t>(pad);
        phrase.probabilityPercent = pad % 4 == 0 ? 30 : 0;
        pattern.padPhrases.push_back(phrase);
    }
    for (int n = 0; n < fullNotes; ++n)
    {
        PadEvent event;
        event.eventId = static_cast<std::uint64_t>(n + 1);
        event.startTick = static_cast<std::int64_t>(n) * length / fullNotes;
        event.lengthTicks = 18;
        event.key = static_cast<std::uint8_t>(60 + (n / pads) % keys);
        event.nudgePercent = static_cast<std::int8_t>(n % 7 - 3);
        pattern.padPhrases[static_cast<std::size_t>(n % pads)].events.push_back(event);
    }
    return pattern;
}

// Arguments: bars (1 is the densest case), pads, keys.
void BM_BuildPatternPlaybackSnapshot(benchmark::State& state)
{
    const auto pattern = fullPattern(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    auto snapshot = std::make_unique<PatternPlaybackSnapshot>();
    for (auto _ : state)
    {
        const bool built = buildPatternPlaybackSnapshot(pattern, 1, *snapshot);
        benchmark::DoNotOptimize(built);
        benchmark::ClobberMemory();
    }
    state.counters["triggers"] = snapshot->triggerCount;
}
BENCHMARK(BM_BuildPatternPlaybackSnapshot)
    ->ArgNames({ "bars", "pads", "keys" })
    ->Args({ 64, 2, 2 })
    ->Args({ 64, 1, 1 })
    ->Args({ 1, 2, 2 })
    ->Args({ 64, 128, 4 })
    ->Unit(benchmark::kMicrosecond);

// A full 16384-trigger looping snapshot with humanize on and every pad latency-compensated,
// played at 320 BPM and 48 kHz block after block. Arguments: block size, pattern bars.
void BM_SchedulerProcessBlock(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    auto pattern = fullPattern(static_cast<int>(state.range(1)), 128, 4);
    pattern.humanizePercent = 80;
    auto snapshot = std::make_unique<PatternPlaybackSnapshot>();
    if (! buildPatternPlaybackSnapshot(pattern, 1, *snapshot))
    {
        state.SkipWithError("the snapshot did not build");
        return;
    }
    for (int pad = 0; pad < PatternPlaybackSnapshot::padCount; ++pad)
        snapshot->padLatencyMs[static_cast<std::size_t>(pad)] = static_cast<std::uint8_t>(1 + pad % 100);
    snapshot->maxPadLatencyMs = 100;

    auto scheduler = std::make_unique<SequencerPlaybackScheduler>();
    scheduler->publishPatternSnapshot(*snapshot);
    std::vector<ScheduledPadEvent> events(SequencerPlaybackScheduler::maximumEventsPerBlock);

    TransportBlockInfo block;
    block.playing = true;
    block.bpm = 320.0;
    block.numSamples = blockSize;
    block.ticksPerSample = 320.0 * 96.0 / (48000.0 * 60.0);
    std::int64_t scheduled = 0;
    for (auto _ : state)
    {
        block.endTickExact = block.startTickExact + blockSize * block.ticksPerSample;
        const auto result = scheduler->processBlock(block, events.data(), static_cast<int>(events.size()));
        scheduled += result.count;
        benchmark::DoNotOptimize(events.data());
        block.startTickExact = block.endTickExact;
    }
    state.counters["eventsPerBlock"] = benchmark::Counter(static_cast<double>(scheduled), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SchedulerProcessBlock)
    ->ArgNames({ "block", "bars" })
    ->ArgsProduct({ { 64, 256, 1024, 4096 }, { 1, 16, 64 } })
    ->Unit(benchmark::kMicrosecond);

// Publishing copies the whole snapshot into a free buffer on the message thread.
void BM_PublishPatternSnapshot(benchmark::State& state)
{
    auto snapshot = std::make_unique<PatternPlaybackSnapshot>();
    buildPatternPlaybackSnapshot(fullPattern(64, 16, 1), 1, *snapshot);
    auto scheduler = std::make_unique<SequencerPlaybackScheduler>();
    for (auto _ : state)
        scheduler->publishPatternSnapshot(*snapshot);
}
BENCHMARK(BM_PublishPatternSnapshot)->Unit(benchmark::kMicrosecond);

} // namespace
