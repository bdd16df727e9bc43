// Cost of building the mixer routing snapshot of a full project, rebuilt in place into one
// heap-held snapshot as the controller does on every mixer change and at 30 Hz while
// automation plays.

#include "audio/engine/MixerRoutingSnapshot.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{

using namespace nolk;

constexpr int lanePoints = 16;

// Points sit at positions 0, 4, 8 up to 60. Even indices take low and odd ones high, so i = 3
// gives position 12 with the high value.
domain::AutomationLane alternatingLane(std::string parameterId, double low, double high)
{
    domain::AutomationLane lane;
    lane.parameterId = std::move(parameterId);
    for (int i = 0; i < lanePoints; ++i)
        lane.points.push_back({ static_cast<double>(i * 4), i % 2 == 0 ? low : high });
    return lane;
}

domain::ExternalPluginInsertState plugin(const std::string& name, std::size_t stateBytes)
{
    domain::ExternalPluginInsertState state;
    state.name = name;
    state.descriptiveName = name + " (stereo)";
    state.formatName = "VST3";
    state.identifier = "/usr/lib/vst3/" + name + ".vst3";
    state.fileOrIdentifier = state.identifier;
    state.manufacturerName = "Maker";
    state.category = "Fx";
    state.version = "1.2.3";
    // The count is the length of the encoded text, not of the decoded data: 2048 characters of
    // base64 stand for 1536 bytes.
    state.stateBase64 = std::string(stateBytes, 'A');
    state.sharedInstanceId = name + "-instance";
    return state;
}

// An internal and a plug-in insert, both bypassed so that the stored chains stay within the
// 32-active limit; their bypass lanes switch them on and off as the song plays.
domain::InsertEffectChain twoInserts(const std::string& owner)
{
    domain::InsertEffectState internal;
    internal.id = owner + "-fx";
    internal.type = domain::InsertEffectType::reverb;
    // The defaults are looked up by type, so the type has to be assigned first.
    internal.params = domain::defaultInsertEffectParams(internal.type);
    internal.bypassed = true;

    domain::InsertEffectState external;
    external.id = owner + "-plugin";
    external.kind = domain::InsertEffectKind::externalPlugin;
    // The plug-in's name ends in "-fx-plugin" while the insert's id ends in "-plugin". The
    // automation lanes address the insert by its id, not by this name.
    external.plugin = plugin(owner + "-fx-plugin", 2048);
    external.bypassed = true;

    return { { internal, external } };
}

// Works on groups, pads and audio tracks alike, since all it needs is setAutomationLane. ownerId
// must be the string that was given to twoInserts for the same owner, because the lane ids are put
// together from it and the same "-fx" and "-plugin" endings.
template <typename Owner>
void automate(Owner& owner, const std::string& ownerId)
{
    owner.setAutomationLane(alternatingLane("mix.levelDecibels", -12.0, 0.0));
    owner.setAutomationLane(alternatingLane("mix.pan", -0.5, 0.5));
    // Low is 1.0 and high is 0.0 here, so this lane starts bypassed at position 0 and has the
    // insert switched on at position 4.
    owner.setAutomationLane(alternatingLane("insert:" + ownerId + "-fx:bypass", 1.0, 0.0));
    owner.setAutomationLane(alternatingLane("insert:" + ownerId + "-fx:param:0", 0.2, 0.8));
    owner.setAutomationLane(alternatingLane("insert:" + ownerId + "-plugin:bypass", 1.0, 0.0));
}

domain::ProjectModel fullProject()
{
    auto project = domain::createDefaultDesktopProject();
    for (auto& group : project.groups())
    {
        const auto groupName = "group-" + std::to_string(group.id().value);
        group.setInsertChain(twoInserts(groupName));
        automate(group, groupName);
        for (auto& pad : group.padTracks())
        {
            pad.setInsertChain(twoInserts(pad.id().value()));
            automate(pad, pad.id().value());
        }
    }

    for (std::uint64_t id = 1; id <= 64; ++id)
    {
        const auto trackName = "track-" + std::to_string(id);
        // The initialiser is positional, so a new or moved field in the model shifts what these
        // values mean. The instrument's state is 16384 characters, eight times that of an insert
        // plug-in.
        domain::AudioTrackModel track { id, trackName, {}, twoInserts(trackName), {},
                                        domain::AudioTrackChannelMode::stereo, domain::AudioTrackKind::instrument,
                                        plugin(trackName + "-synth", 16384), {} };
        // The lanes go on before the track is moved into the project, as the local object must not
        // be relied on afterwards.
        automate(track, trackName);
        project.addAudioTrack(std::move(track));
    }
    return project;
}

struct Fixture
{
    runtime::ProjectSession session { fullProject() };
    std::unique_ptr<audio::MixerRoutingSnapshot> snapshot = std::make_unique<audio::MixerRoutingSnapshot>();

    // One build happens before timing starts, so the first measured pass already overwrites a
    // filled snapshot, like the later ones.
    Fixture() { session.buildMixerRoutingSnapshot(*snapshot); }
};

// sizeof covers the object itself and would not count heap memory held by its members.
void reportSize(benchmark::State& state)
{
    state.counters["snapshotBytes"] = static_cast<double>(sizeof(audio::MixerRoutingSnapshot));
}

void BM_BuildMixerRoutingSnapshotWithoutTick(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
    {
        fixture.session.buildMixerRoutingSnapshot(*fixture.snapshot);
        // Together with the clobber below, this keeps the optimiser from dropping the snapshot's
        // writes as unused.
        benchmark::DoNotOptimize(fixture.snapshot->audioTrackRouteCount);
        benchmark::ClobberMemory();
    }
    reportSize(state);
}

// Bar 3 of 4/4: every bypass lane is at its "on" point, so the 32 slots fill up.
void BM_BuildMixerRoutingSnapshotAtTick(benchmark::State& state)
{
    Fixture fixture;
    // The tick is 432 and stays fixed, so each rebuild evaluates the automation at the same
    // moment.
    constexpr std::int64_t tick = 4 * 96 + 48;
    for (auto _ : state)
    {
        fixture.session.buildMixerRoutingSnapshot(*fixture.snapshot, tick);
        benchmark::DoNotOptimize(fixture.snapshot->audioTrackRouteCount);
        benchmark::ClobberMemory();
    }
    reportSize(state);
}

// Each repetition calls the function anew and so builds its own project outside the timed loop.
// The report shows statistics over the nine repetitions instead of the single results.
BENCHMARK(BM_BuildMixerRoutingSnapshotWithoutTick)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildMixerRoutingSnapshotAtTick)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
