#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <benchmark/benchmark.h>

using namespace nolk::sequencer;

// The project session saves the sequencer state after every edit, and step editing is the
// most frequent edit: these measure both on the largest content the engines accept.

namespace
{
constexpr int fullPatternEvents = SequencerPatternEngine::maximumEventsPerPattern;

// A 64-bar 4/4 pattern at 1/16 (1024 steps) in the given group, holding 8192 events: eight
// pads with an event on every step.
std::uint64_t addFullPattern(SequencerPatternEngine& engine, int groupIndex)
{
    const auto patternId = engine.createPattern(groupIndex, "Full");
    engine.setPatternBars(patternId, 64);
    const int steps = engine.getPatternStepCount(patternId);
    for (int index = 0; index < fullPatternEvents; ++index)
        engine.addEvent(patternId, groupIndex * 16 + index / steps, (index % steps) * 24, PadEventDefaults {});
    return patternId;
}

void BM_PatternEngineSaveToVar(benchmark::State& state)
{
    SequencerPatternEngine engine;
    const auto patternCount = static_cast<int>(state.range(0));
    for (int index = 0; index < patternCount; ++index)
        addFullPattern(engine, index % 8);

    for (auto _ : state)
        benchmark::DoNotOptimize(engine.saveToVar());

    state.SetItemsProcessed(state.iterations() * patternCount * fullPatternEvents);
    state.SetLabel("items = events");
}
BENCHMARK(BM_PatternEngineSaveToVar)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_PatternEngineLoadFromVar(benchmark::State& state)
{
    SequencerPatternEngine source;
    addFullPattern(source, 0);
    const auto saved = source.saveToVar();

    for (auto _ : state)
    {
        SequencerPatternEngine engine;
        benchmark::DoNotOptimize(engine.loadFromVar(saved));
    }
    state.SetItemsProcessed(state.iterations() * fullPatternEvents);
    state.SetLabel("items = events");
}
BENCHMARK(BM_PatternEngineLoadFromVar)->Unit(benchmark::kMillisecond);

// 99 sequences, each with every group lane filled by a one-bar pattern over 8 bars (64 placements).
void BM_SequenceEngineSaveToVar(benchmark::State& state)
{
    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;
    std::uint64_t patternOfGroup[8] {};
    for (int group = 0; group < 8; ++group)
    {
        patternOfGroup[group] = patterns.createPattern(group, "Bar");
        patterns.setPatternBars(patternOfGroup[group], 1);
    }
    while (sequences.getSequenceCount() < 99)
    {
        const auto number = sequences.createSequence("");
        sequences.setSequenceBars(patterns, number, 8);
        for (const auto patternId : patternOfGroup)
            sequences.setPatternLaneToFillSequence(patterns, number, patternId);
    }

    for (auto _ : state)
        benchmark::DoNotOptimize(sequences.saveToVar());

    state.SetItemsProcessed(state.iterations() * 99 * 64);
    state.SetLabel("items = placements");
}
BENCHMARK(BM_SequenceEngineSaveToVar)->Unit(benchmark::kMicrosecond);

// One toggle per iteration on a full pattern: it alternately removes the step's event and
// adds it back, so the pattern stays at 8191..8192 events. The last pad's last step is the
// slowest case, at the end of every scan.
void BM_ToggleStepInFullPattern(benchmark::State& state)
{
    SequencerPatternEngine engine;
    const auto patternId = addFullPattern(engine, 0);
    const int steps = engine.getPatternStepCount(patternId);
    const int pad = static_cast<int>(state.range(0));
    const int step = pad == 0 ? 0 : steps - 1;

    for (auto _ : state)
        benchmark::DoNotOptimize(engine.toggleStep(patternId, pad, step, PadEventDefaults {}));
}
BENCHMARK(BM_ToggleStepInFullPattern)->Arg(0)->Arg(7)->ArgName("pad");
} // namespace
