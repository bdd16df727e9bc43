/*
 * Times two hand-overs from the project to the audio engine. For the first, a publisher calls back
 * into BenchPort, which has the session build a routing snapshot, patches the armed tracks into it
 * and passes it to a real engine. For the second, one generated WAV is imported into the pads of a
 * session with a temporary library, and the pad audition object then publishes those pads again
 * and again. Projects, engines and samples are ready before the timed loops start.
 */
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopMidiInstrumentOutput.h"
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopRoutingPublisher.h"
#include "desktop/controller/DesktopRoutingSnapshotPatches.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace nolk;

// What the controller pays on the message thread for the engine's view of the project: one
// routing publication of a full mixer (128 pad routes, 64 track routes, every chain holding
// 32 inserts), plain and with automation evaluated at a tick; and filling the 128 sequencer
// pad slots from 128 sample pads.

namespace
{
// Fills the chain up to the snapshot's insert capacity, so that a publication meets as many
// inserts as one chain can hold. The owner prefix keeps ids apart between chains: "track-3" gives
// "track-3-fx-0", "track-3-fx-1" and so on.
domain::InsertEffectChain fullChain(const std::string& owner)
{
    domain::InsertEffectChain chain;
    for (int index = 0; index < audio::MixerInsertChainSnapshot::capacity; ++index)
    {
        domain::InsertEffectState insert;
        insert.id = owner + "-fx-" + std::to_string(index);
        insert.type = index % 2 == 0 ? domain::InsertEffectType::delay : domain::InsertEffectType::reverb;
        insert.params = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
        chain.effects.push_back(insert);
    }
    return chain;
}

// The two points hold different values, -12 at position 0 and 0 at position 16, so that evaluating
// the lane at a tick works on a ramp and not on a constant.
domain::AutomationState levelRamp()
{
    domain::AutomationLane lane;
    lane.parameterId = "mix.levelDecibels";
    lane.points = { { 0.0, -12.0 }, { 16.0, 0.0 } };
    domain::AutomationState state;
    state.lanes.push_back(lane);
    return state;
}

// Changes the default project in place: the groups and pads are walked by reference, so chains and
// automation land in the model that is returned. The audio tracks added at the end get a chain but
// no automation.
domain::ProjectModel fullMixer()
{
    auto project = domain::createDefaultDesktopProject();
    for (auto& group : project.groups())
    {
        group.setInsertChain(fullChain("group-" + std::to_string(group.groupIndex())));
        group.setAutomationState(levelRamp());
        for (auto& pad : group.padTracks())
        {
            pad.setInsertChain(fullChain(pad.id().value()));
            pad.setAutomationState(levelRamp());
        }
    }
    // Ids start at 1 and include the capacity itself, so as many tracks are added as the snapshot
    // has routes for. BenchPort arms tracks by these ids.
    for (std::uint64_t track = 1; track <= audio::MixerRoutingSnapshot::audioTrackRouteCapacity; ++track)
        project.audioTracks().emplace_back(track, "TRACK " + std::to_string(track), domain::MixerChannelState {},
                                           fullChain("track-" + std::to_string(track)), domain::TrackColour {},
                                           domain::AudioTrackChannelMode::stereo, domain::AudioTrackKind::audio,
                                           std::nullopt, std::string {});
    return project;
}

// The controller's side of a publication, without its components.
class BenchPort final : public desktop::DesktopRoutingPublisher::Port
{
public:
    BenchPort(runtime::ProjectSession& sessionToUse, audio::PadAuditionEngine& engineToUse)
        : session(sessionToUse), engine(engineToUse)
    {
        // Arms the odd ids 1, 3, 5 up to 63, 32 tracks in all, so the monitoring patch meets armed
        // and unarmed tracks side by side.
        for (std::uint64_t track = 1; track <= 64; track += 2)
            armed.insert(track);
    }

private:
    void retainUsedPluginInserts() override {}
    void buildRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot, std::optional<std::int64_t> tick) override
    {
        // The session fills the snapshot first and the monitoring patch then changes it; in the
        // other order the build could overwrite the patch.
        session.buildMixerRoutingSnapshot(snapshot, tick);
        desktop::applyTimelineAudioTrackInputMonitoringToSnapshot(snapshot, armed,
                                                                  [](std::uint64_t) { return "device:0"; });
    }
    void publishRoutingSnapshot(const audio::MixerRoutingSnapshot& snapshot, bool prepare) override
    {
        engine.publishMixerRoutingSnapshot(snapshot, prepare);
    }
    void scheduleQueuedPublication() override {}
    void cancelQueuedPublication() override {}
    bool isSequencerPlaying() const override { return false; }
    bool isSequencerCountingIn() const override { return false; }
    std::int64_t sequencerPlayheadTick() const override { return 0; }
    bool computeProjectHasPlayableAutomation() const override { return true; }
    void showAutomationPlaybackTick(std::optional<std::int64_t>) override {}

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    std::set<std::uint64_t> armed;
};

void BM_RoutingPublication(benchmark::State& state)
{
    // Declared first and so destroyed last: JUCE must be up for as long as the engine, session and
    // publisher exist.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::ProjectSession session { fullMixer() };
    BenchPort port(session, *engine);
    desktop::DesktopRoutingPublisher publisher(port);
    const bool atTick = state.range(0) != 0;
    std::int64_t tick = 0;
    for (auto _ : state)
    {
        // The tick moves on before the call, to 24, then 48, then 72, so no two iterations
        // evaluate automation at the same position.
        if (atTick)
            publisher.publishAutomationRoutingSnapshotForTick(tick += 24, false);
        else
            publisher.publish(false, false);
    }
    state.SetLabel(atTick ? "automation at a tick" : "plain");
}
BENCHMARK(BM_RoutingPublication)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PublishProjectPadsToSequencer(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto root = juce::File::createTempFile("nolk-routing-bench");
    root.createDirectory();
    {
        const auto sample = root.getChildFile("hit.wav");
        {
            juce::WavAudioFormat wav;
            // On success the writer owns the stream. It is destroyed at the end of this block,
            // which completes the WAV header and closes the file before the imports read it.
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(new juce::FileOutputStream(sample), 48000.0, 2, 16, {}, 0));
            juce::AudioBuffer<float> tone(2, 4800);
            for (int frame = 0; frame < tone.getNumSamples(); ++frame)
                for (int channel = 0; channel < 2; ++channel)
                    tone.setSample(channel, frame, 0.5f * std::sin(0.05f * static_cast<float>(frame)));
            writer->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples());
        }

        project::ProjectLibraryOptions options;
        options.libraryDirectory = root.getChildFile("library");
        options.operationsDirectory = root.getChildFile("operations");
        runtime::ProjectSession session { domain::createDefaultDesktopProject(),
                                          project::ProjectLibraryService { std::move(options) } };
        auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
        runtime::EngineSessionSequencer sequencer { *engine };
        std::vector<domain::PadTrackId> pads;
        // Ids are collected first because the imports change the project, and a walk over its
        // groups and pads could be disturbed by that.
        for (const auto& group : session.getProject().groups())
            for (const auto& pad : group.padTracks())
                pads.push_back(pad.id());
        // Once an error is marked, the timed loop below makes no iterations, though the remaining
        // pads are still tried.
        for (const auto& pad : pads)
            if (!session.replacePadSampleFromDroppedFile(pad, sample, nullptr, {}, true).ok)
                state.SkipWithError("a sample could not be imported");

        desktop::DesktopUndoRedoService undo;
        desktop::DesktopSequencerUndoRecorder sequencerUndo {
            { session, *engine, sequencer, undo, [] { return desktop::Page::PADS; } }
        };
        desktop::DesktopMidiInstrumentOutput midiOutput { [](const juce::String&) { return nullptr; } };
        desktop::DesktopPadAudition audition { { session, *engine, sequencer, midiOutput, sequencerUndo, undo,
                                                 [] { return desktop::Page::PADS; },
                                                 [&session]() -> std::optional<juce::File> {
                                                     return session.currentAssetRoot();
                                                 } } };
        for (auto _ : state)
            audition.publishProjectPadsToSequencer();
    }
    // The inner block has ended by now, so the session, engine and audition object are gone before
    // their folder is deleted.
    root.deleteRecursively();
}
BENCHMARK(BM_PublishProjectPadsToSequencer)->Unit(benchmark::kMillisecond);

} // namespace
