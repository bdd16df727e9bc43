#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"
#include "project/JsonProjectSerializer.h"
#include "project/ProjectDocument.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace nolk;

// Every sequencer notification on a sequencer page copies all patterns and sequences and
// serialises the whole state, whether or not it records a step: this is that cost per
// notification, on a busy project.

namespace
{
// Per group one 8-bar 1/16 pattern with an event on every step of four pads (512 events), and
// 16 sequences placing all eight patterns over 8 bars: 4096 events in all.
void fillBusyProject(audio::PadAuditionEngine& engine)
{
    auto& patterns = engine.sequencerPatternEngine();
    auto& sequences = engine.sequencerSequenceEngine();
    std::vector<std::uint64_t> patternIds;
    for (int group = 0; group < 8; ++group)
    {
        const auto id = patterns.createPattern(group, "Groove " + juce::String(group + 1));
        patterns.setPatternBars(id, 8);
        const int steps = patterns.getPatternStepCount(id);
        for (int pad = 0; pad < 4; ++pad)
            for (int step = 0; step < steps; ++step)
                patterns.addEvent(id, group * 16 + pad, step * 24, sequencer::PadEventDefaults {});
        patternIds.push_back(id);
    }
    for (int number = 1; number <= 16; ++number)
    {
        const auto sequence = sequences.createSequence("Part " + juce::String(number));
        for (const auto id : patternIds)
            sequences.setPatternLaneToFillSequence(patterns, sequence, id);
    }
}

void BM_SequencerCaptureWithoutChange(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    fillBusyProject(*engine);
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    desktop::DesktopUndoRedoService undo;
    desktop::DesktopSequencerUndoRecorder recorder {
        { session, *engine, sequencer, undo, [] { return desktop::Page::STEPS; } }
    };
    recorder.refreshSequencerUndoSnapshots();

    for (auto _ : state)
        recorder.captureSequencerUndoSnapshotChange();

    state.counters["jsonBytes"] = static_cast<double>(engine->saveSequencerStateJson().size());
    state.SetLabel("one notification, nothing changed");
}
BENCHMARK(BM_SequencerCaptureWithoutChange)->Unit(benchmark::kMillisecond);

// One whole-project step (an agent's tool call, a tempo drag): two copies of the project and
// two serialisations of the sequencer state, on the busy project with automation on every pad.
void BM_ProjectSnapshotGesture(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    fillBusyProject(*engine);
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    for (int group = 1; group <= 8; ++group)
        for (int pad = 1; pad <= 16; ++pad)
        {
            domain::AutomationLane lane;
            lane.parameterId = "mix.levelDecibels";
            for (int point = 0; point < 64; ++point)
                lane.points.push_back({ point * 0.5, (point % 8) / 8.0 });
            session.setPadAutomationLane(domain::PadTrackId { domain::GroupId { static_cast<std::uint16_t>(group) }, static_cast<std::uint16_t>(pad) }, lane);
        }
    desktop::DesktopUndoRedoService undo;
    desktop::DesktopProjectUndoGesture gesture { { session, sequencer, undo, {}, {} } };

    for (auto _ : state)
    {
        gesture.beginProjectSnapshotUndoGesture("Agent edit");
        gesture.finishProjectSnapshotUndoGesture({});
    }

    // What one step holds: the project twice (measured as its saved text) and the sequencer text twice.
    const auto projectBytes
        = project::JsonProjectSerializer {}.serialize(project::ProjectDocument { session.getProject() }).size();
    const auto sequencerBytes = engine->saveSequencerStateJson().size();
    state.counters["projectTextBytes"] = static_cast<double>(projectBytes);
    state.counters["sequencerTextBytes"] = static_cast<double>(sequencerBytes);
    state.counters["approxBytesPerStep"] = static_cast<double>(2 * (projectBytes + sequencerBytes));
    state.SetLabel("begin and finish of one project gesture");
}
BENCHMARK(BM_ProjectSnapshotGesture)->Unit(benchmark::kMillisecond);
} // namespace
