/*
 * Measures the time and the allocations of two recurring updates of the mixer page: a meter tick
 * and a refresh with nothing changed. Each benchmark fills a session, lays out a workspace on it
 * and expands the groups before its loop. The allocation counter is created last, so that this
 * setup stays out of the count, and the total is divided by the passes made.
 */
#include "audio/engine/MixerMeterSnapshot.h"
#include "desktop/mixer/DesktopMixerWorkspace.h"
#include "domain/AudioTrackModel.h"
#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <memory>

using namespace nolk;

// The MIXER page at its largest: 8 expanded groups of 16 used pads and 64 tracks, 200 strips.

namespace
{

std::unique_ptr<runtime::ProjectSession> makeFullSession()
{
    auto project = domain::createDefaultDesktopProject();
    domain::AudioSampleSource sample;
    sample.asset.assetId = "asset";
    sample.asset.displayName = "Hit";
    // Giving all 128 pads a sample makes them count as used. With 8 groups and 64 tracks that
    // comes to the 200 strips.
    for (auto& group : project.groups())
        for (auto& pad : group.padTracks())
            pad.setAudioSampleSource(sample);
    for (std::uint64_t id = 1; id <= 64; ++id)
        project.addAudioTrack({ id, "Track " + std::to_string(id), {}, {}, {}, domain::AudioTrackChannelMode::stereo,
                                domain::AudioTrackKind::audio, std::nullopt, {} });
    return std::make_unique<runtime::ProjectSession>(std::move(project));
}

// toggleGroup flips the state, so this expands only groups that are still collapsed; a second call
// on the same workspace would undo the first.
void expandAll(desktop::DesktopMixerWorkspace& workspace)
{
    for (std::uint16_t group = 1; group <= 8; ++group)
        workspace.toggleGroup(domain::GroupId { group });
}

// Every meter moves each tick: the input alternates between loud and silent, so the stored
// values rise at once and then fall.
void BM_MixerMeterTick(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    auto session = makeFullSession();
    desktop::DesktopMixerWorkspace workspace { theme, *session };
    workspace.setBounds(0, 0, 1280, 360);
    expandAll(workspace);

    audio::MixerMeterSnapshot loud;
    loud.pads.fill({ 0.8f, 0.6f });
    loud.groups.fill({ 0.7f, 0.5f });
    // The entries run against the order of the track ids: entry 0 belongs to track 64 and entry 63
    // to track 1.
    for (std::size_t i = 0; i < loud.audioTracks.size(); ++i)
        loud.audioTracks[i] = { 64 - i, { 0.9f, 0.4f } };
    loud.audioTrackCount = 64;
    loud.master = { 0.9f, 0.9f };
    // Copied from the loud one to keep the track ids and the count; only the peaks drop to zero.
    audio::MixerMeterSnapshot quiet = loud;
    quiet.pads.fill({});
    quiet.groups.fill({});
    for (auto& track : quiet.audioTracks)
        track.peak = {};
    quiet.master = {};

    nolk::test::AllocationCounter counter;
    std::int64_t ticks = 0;
    for (auto _ : state)
    {
        // One loud tick is followed by seven quiet ones: the meters rise at tick 0, fall through
        // ticks 1 to 7 and rise again at 8.
        workspace.smoothMeterSnapshot(ticks % 8 == 0 ? loud : quiet);
        workspace.refreshMeterValues();
        ++ticks;
    }
    state.counters["allocations_per_tick"] =
        benchmark::Counter(static_cast<double>(counter.allocations()) / static_cast<double>(std::max<std::int64_t>(ticks, 1)));
}
BENCHMARK(BM_MixerMeterTick);

// A refresh that finds every value as the strips already show it.
void BM_MixerRefreshUnchanged(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    auto session = makeFullSession();
    desktop::DesktopMixerWorkspace workspace { theme, *session };
    workspace.setBounds(0, 0, 1280, 360);
    expandAll(workspace);
    // This first refresh brings the strips up to date, so its work is not counted as part of an
    // unchanged one.
    workspace.refreshMixerValues();

    nolk::test::AllocationCounter counter;
    std::int64_t refreshes = 0;
    for (auto _ : state)
    {
        workspace.refreshMixerValues();
        ++refreshes;
    }
    state.counters["allocations_per_refresh"] = benchmark::Counter(
        static_cast<double>(counter.allocations()) / static_cast<double>(std::max<std::int64_t>(refreshes, 1)));
}
BENCHMARK(BM_MixerRefreshUnchanged);

} // namespace
