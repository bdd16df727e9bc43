// Builds the mixer routing snapshot the audio engine plays from.

#include "audio/engine/MixerRoutingSnapshot.h"
#include "runtime/AutomationLaneEvaluator.h"
#include "runtime/InsertChainSnapshotBuilder.h"
#include "runtime/InstrumentSlotIds.h"
#include "runtime/MixerLevelGain.h"
#include "runtime/ProjectSession.h"
#include "sequencer/realtime/PadAddress.h"

#include <string>

namespace nolk::runtime
{

namespace
{
// Rebuilds a caller's snapshot in place from the project's current state. All routes are first set
// back to neutral, then the sends and master are filled, then the groups with their pads, then the
// audio tracks. An optional tick becomes one beat that all automated strips share; without it the
// stored mix values go in as they are. The solo flags and the track count build up along the way,
// so they depend on the reset having run first.
constexpr int groupCountInSnapshot = audio::MixerRoutingSnapshot::groupRouteCount;
// Pad numbers run from 1 to this value; padRouteIndex refuses ids outside it.
constexpr int padsPerGroupInSnapshot = 16;

// The insert chain has to be reset here because fillChannelValues writes the six mix values and
// leaves the inserts alone.
void resetChannelRoute(audio::MixerChannelRoute& route)
{
    route.gain = 1.0f;
    route.pan = 0.0f;
    route.sendALevel = 0.0f;
    route.sendBLevel = 0.0f;
    route.muted = false;
    route.soloed = false;
    resetInsertChainSnapshot(route.inserts);
}

// Goes over every slot, not just the used ones: a snapshot can be filled again, and the build
// writes only the slots the project has. Without this, a removed pad or track would keep its old
// route.
void resetRoutes(audio::MixerRoutingSnapshot& snapshot)
{
    for (auto& pad : snapshot.padRoutes)
    {
        resetChannelRoute(pad.route);
        pad.groupIndex = 0;
        // -1 stands for no audio input, the same value padAudioInputChannel returns.
        pad.audioInputChannel = -1;
    }
    for (auto& group : snapshot.groupRoutes)
        resetChannelRoute(group);
    for (auto& track : snapshot.audioTrackRoutes)
    {
        resetChannelRoute(track.route);
        track.trackId = 0;
        track.inputChannel = -1;
        track.inputChannelCount = 2;
        track.inputMonitoring = false;
        // The build writes the id only for tracks with an instrument plug-in, so a reused slot
        // would otherwise keep the previous track's instrument.
        track.instrumentId.clear();
        resetExternalPluginInsertState(track.instrumentPlugin);
    }
    resetChannelRoute(snapshot.sendARoute);
    resetChannelRoute(snapshot.sendBRoute);
    resetChannelRoute(snapshot.masterRoute);
    // Must be zero before the build, which uses this count as its write index.
    snapshot.audioTrackRouteCount = 0;
    // The build only ever ORs into these three flags, so a leftover true would stay true.
    snapshot.anyPadSoloed = false;
    snapshot.anyGroupSoloed = false;
    snapshot.anyAudioTrackSoloed = false;
}

void fillChannelValues(audio::MixerChannelRoute& route, const domain::MixerChannelState& mix)
{
    route.gain = mixerLevelGain(mix.levelDecibels);
    route.pan = static_cast<float>(mix.pan);
    route.sendALevel = static_cast<float>(mix.sendALevel);
    route.sendBLevel = static_cast<float>(mix.sendBLevel);
    route.muted = mix.muted;
    route.soloed = mix.soloed;
}

// Pads hold their own mix type; this copy lets them go through automatedMix and fillChannelValues
// just as groups and tracks do.
domain::MixerChannelState channelStateOf(const domain::PadTrackMixState& pad)
{
    domain::MixerChannelState mix;
    mix.levelDecibels = pad.levelDecibels;
    mix.pan = pad.pan;
    mix.sendALevel = pad.sendALevel;
    mix.sendBLevel = pad.sendBLevel;
    mix.muted = pad.muted;
    mix.soloed = pad.soloed;
    return mix;
}

// The mix of one owner, with its lanes applied when automation plays.
domain::MixerChannelState automatedMix(domain::MixerChannelState mix, const domain::AutomationState& lanes,
                                       std::optional<double> beat)
{
    // The mix was passed by value, so automation alters this copy and the project keeps its stored
    // levels.
    if (beat.has_value())
        applyAutomationToMixerState(mix, lanes, *beat);
    return mix;
}

// A pad's slot in the snapshot comes from its own id; ids that name no pad of groups 1..8 get none.
int padRouteIndex(const domain::PadTrackId& id)
{
    // The numbers count from 1, the address from 0: group 2, pad 5 becomes { 1, 4 }. The range
    // test must come before the casts, since pad 0 would otherwise turn into 255.
    const int group = id.groupNumber();
    const int pad = id.padNumber();
    if (group < 1 || group > groupCountInSnapshot || pad < 1 || pad > padsPerGroupInSnapshot)
        return -1;
    return sequencer::globalPadIndexFromAddress(
        { static_cast<std::uint8_t>(group - 1), static_cast<std::uint8_t>(pad - 1) });
}

int padAudioInputChannel(const domain::PadTrackModel& pad)
{
    // Both the pad's kind and the payload must say MIDI instrument; any other pad reports -1.
    const auto* midi = pad.midiInstrumentSource();
    if (pad.state() != domain::PadSourceKind::midiInstrument || midi == nullptr)
        return -1;
    return midi->audioInputFirstChannel;
}
} // namespace

// The three other overloads end up here. Whatever the snapshot held before is overwritten.
void ProjectSession::buildMixerRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot,
                                               std::optional<std::int64_t> tick) const
{
    resetRoutes(snapshot);
    // Starts at zero for each build and is handed to the chains in a fixed order: send A, send B,
    // master, each group followed by its pads, then the tracks.
    int slotCounter = 0;

    std::optional<double> beat;
    if (tick.has_value())
        beat = automationBeatForTick(*tick);

    // The sends and the master are never automated.
    fillChannelValues(snapshot.sendARoute, sendMixState(0));
    // A null lane pointer and an empty beat keep automation out of this chain even when a tick was
    // given.
    appendInsertChainSnapshot(project.sendAInsertChain(), slotCounter, snapshot.sendARoute.inserts, nullptr, {});
    fillChannelValues(snapshot.sendBRoute, sendMixState(1));
    appendInsertChainSnapshot(project.sendBInsertChain(), slotCounter, snapshot.sendBRoute.inserts, nullptr, {});
    fillChannelValues(snapshot.masterRoute, project.masterMixState());
    appendInsertChainSnapshot(project.masterInsertChain(), slotCounter, snapshot.masterRoute.inserts, nullptr, {});

    for (const auto& group : project.groups())
    {
        const int groupId = group.id().value;
        // Skipping a group skips its pads too, because the pad loop sits below this test.
        if (groupId < 1 || groupId > groupCountInSnapshot)
            continue;

        // The slot follows the id, not the place in the list: group 3 goes to slot 2 even if
        // groups 1 and 2 are absent.
        auto& groupRoute = snapshot.groupRoutes[static_cast<std::size_t>(groupId - 1)];
        fillChannelValues(groupRoute, automatedMix(group.mixState(), group.automationState(), beat));
        appendInsertChainSnapshot(group.insertChain(), slotCounter, groupRoute.inserts, &group.automationState(), beat);
        // Reads the filled route, so the flag agrees with the mix after automation.
        snapshot.anyGroupSoloed = snapshot.anyGroupSoloed || groupRoute.soloed;

        for (const auto& pad : group.padTracks())
        {
            const int index = padRouteIndex(pad.id());
            if (index < 0)
                continue;

            auto& padRoute = snapshot.padRoutes[static_cast<std::size_t>(index)];
            fillChannelValues(padRoute.route,
                              automatedMix(channelStateOf(pad.mixState()), pad.automationState(), beat));
            // The bus is the group that holds the pad, whatever its id says.
            padRoute.groupIndex = groupId - 1;
            padRoute.audioInputChannel = padAudioInputChannel(pad);
            appendInsertChainSnapshot(pad.insertChain(), slotCounter, padRoute.route.inserts, &pad.automationState(),
                                      beat);
            snapshot.anyPadSoloed = snapshot.anyPadSoloed || padRoute.route.soloed;
        }
    }

    for (const auto& track : project.audioTracks())
    {
        // Tracks past the capacity are left out completely, so their solo state does not count
        // either.
        if (snapshot.audioTrackRouteCount >= audio::MixerRoutingSnapshot::audioTrackRouteCapacity)
            break;

        // Tracks are packed in list order, unlike groups and pads. A slot number therefore says
        // nothing about the track; trackId does.
        auto& trackRoute = snapshot.audioTrackRoutes[static_cast<std::size_t>(snapshot.audioTrackRouteCount)];
        fillChannelValues(trackRoute.route, automatedMix(track.mixState(), track.automationState(), beat));
        trackRoute.trackId = track.id();
        appendInsertChainSnapshot(track.insertChain(), slotCounter, trackRoute.route.inserts,
                                  &track.automationState(), beat);

        if (const auto* instrument = track.instrumentPluginSource())
        {
            // Equal keys share one plug-in instance with the pads that play the same instrument.
            trackRoute.instrumentId = instrumentTrackSlotId(track.id(), *instrument);
            trackRoute.instrumentPlugin = *instrument;
        }

        snapshot.anyAudioTrackSoloed = snapshot.anyAudioTrackSoloed || trackRoute.route.soloed;
        // Raised last, because the lines above still write to the slot at the old count.
        ++snapshot.audioTrackRouteCount;
    }
}

void ProjectSession::buildMixerRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot) const
{
    // The type is spelled out to pick the optional overload and build without automation.
    buildMixerRoutingSnapshot(snapshot, std::optional<std::int64_t> {});
}

void ProjectSession::buildMixerRoutingSnapshot(audio::MixerRoutingSnapshot& snapshot, std::int64_t tick) const
{
    // Wrapping the tick is essential: a plain std::int64_t would select this same overload and
    // recurse without end.
    buildMixerRoutingSnapshot(snapshot, std::optional<std::int64_t> { tick });
}

// Allocates a new snapshot that the caller owns, built from the stored mix values.
std::unique_ptr<audio::MixerRoutingSnapshot> ProjectSession::buildMixerRoutingSnapshot() const
{
    auto snapshot = std::make_unique<audio::MixerRoutingSnapshot>();
    buildMixerRoutingSnapshot(*snapshot);
    return snapshot;
}

// As above, but with the lanes evaluated at the given tick.
std::unique_ptr<audio::MixerRoutingSnapshot> ProjectSession::buildMixerRoutingSnapshot(std::int64_t tick) const
{
    auto snapshot = std::make_unique<audio::MixerRoutingSnapshot>();
    buildMixerRoutingSnapshot(*snapshot, tick);
    return snapshot;
}

} // namespace nolk::runtime
