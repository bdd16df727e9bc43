// What the controller changes in every routing after the session built it: armed tracks
// monitor their device input, a live bounce mutes its pad and solos its new track, and the
// plug-in host keeps every hosted insert and instrument the project uses.
#include "desktop/controller/DesktopControllerUi.h"
#include "desktop/controller/DesktopExternalPluginEffectIds.h"
#include "desktop/controller/DesktopRoutingPublisher.h"
#include "desktop/controller/DesktopRoutingSnapshotPatches.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include "audio/engine/MixerRoutingSnapshot.h"
#include "domain/ProjectModel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace nolk::desktop
{
namespace
{

// Exercises the patch functions directly: a test builds a snapshot with numbered track routes,
// hands it over by reference and reads the changed routes back. Track ids start at 1, so a track's
// route sits at its id minus one: id 2 is route 1, id 64 is route 63. The remaining tests use
// small default projects, for the input source a track falls back on, the ids of plug-in slots and
// the question whether a project has automation to play. Each test builds its own state, so their
// order does not matter.
std::unique_ptr<audio::MixerRoutingSnapshot> snapshotWithTracks(int count)
{
    auto snapshot = std::make_unique<audio::MixerRoutingSnapshot>();
    snapshot->audioTrackRouteCount = count;
    for (int index = 0; index < count; ++index)
        snapshot->audioTrackRoutes[static_cast<std::size_t>(index)].trackId = static_cast<std::uint64_t>(index + 1);
    return snapshot;
}

TEST(DesktopRoutingSnapshotPatchesTest, ArmedTracksMonitorTheDeviceInputTheirSourceNames)
{
    struct Case
    {
        juce::String source;
        int channel;
        int channels;
        bool monitoring;
    };
    const Case cases[] = {
        { "device-mono:3", 3, 1, true },
        { "device:2", 2, 2, true },
        { "system:audio", -1, 2, false }, // as the session built it
        { "device:x", -1, 2, false },
    };
    for (const auto& c : cases)
    {
        auto snapshot = snapshotWithTracks(2);
        // Only id 2 is armed. The lambda ignores the id it is asked for, so a patch that wrongly
        // touched track 1 would find a usable source there too and fail the last check.
        applyTimelineAudioTrackInputMonitoringToSnapshot(*snapshot, { 2 }, [&](std::uint64_t) { return c.source; });
        const auto& armed = snapshot->audioTrackRoutes[1];
        EXPECT_EQ(armed.inputChannel, c.channel) << c.source;
        EXPECT_EQ(armed.inputChannelCount, c.channels) << c.source;
        EXPECT_EQ(armed.inputMonitoring, c.monitoring) << c.source;
        EXPECT_FALSE(snapshot->audioTrackRoutes[0].inputMonitoring) << "not armed";
    }
}

TEST(DesktopRoutingSnapshotPatchesTest, OnlyTheFirst64TrackRoutesArePatched)
{
    auto snapshot = snapshotWithTracks(64);
    snapshot->audioTrackRouteCount = 70; // a count beyond the routes the mix reads
    // Ids 1 to 64 match the routes that were filled. A loop that trusted the count of 70 would
    // index past them.
    std::set<std::uint64_t> armed;
    for (std::uint64_t id = 1; id <= 64; ++id)
        armed.insert(id);
    applyTimelineAudioTrackInputMonitoringToSnapshot(*snapshot, armed, [](std::uint64_t) { return "device:4"; });
    for (const auto& route : snapshot->audioTrackRoutes)
        EXPECT_EQ(route.inputChannel, 4);

    // The values are pad index, input channel and track id. Track 64 is the last route, and its
    // channel changes from the 4 set above to 6. Pad 130 lies outside the pad routes and must be
    // ignored without stopping the track's part.
    applyLiveBounceToSnapshot(*snapshot, { 130, 6, 64 });
    EXPECT_TRUE(snapshot->audioTrackRoutes[63].route.soloed);
    EXPECT_EQ(snapshot->audioTrackRoutes[63].inputChannel, 6);
    EXPECT_TRUE(snapshot->anyAudioTrackSoloed);
    for (const auto& pad : snapshot->padRoutes)
        EXPECT_FALSE(pad.route.muted) << "no valid pad index";
}

TEST(DesktopRoutingSnapshotPatchesTest, ALiveBounceMutesItsPadAndSolosItsTrackWhenItHasARoute)
{
    auto snapshot = snapshotWithTracks(3);
    // The two halves are independent: pad 17 is muted although no route carries id 99. The solo
    // flag may be set only together with a route that is really soloed.
    applyLiveBounceToSnapshot(*snapshot, { 17, 2, 99 });
    EXPECT_TRUE(snapshot->padRoutes[17].route.muted);
    EXPECT_FALSE(snapshot->anyAudioTrackSoloed) << "track 99 has no route";
}

TEST(DesktopRoutingSnapshotPatchesTest, ATrackWithoutAChosenSourceRecordsFromTheFirstDeviceInputs)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    runtime::ProjectSession session(domain::createDefaultDesktopProject());
    DesktopControllerUi ui(theme, session);
    ui.trackInputSources[7] = "device-mono:5";
    EXPECT_EQ(ui.audioTrackInputSourceId(7), "device-mono:5");
    EXPECT_EQ(ui.audioTrackInputSourceId(8), "device:0");
    // The order is the track's stored choice, then this provider, then "device:0". An empty answer
    // counts as none, which is why track 9 still ends at "device:0".
    ui.defaultInputSourceProvider = [](std::uint64_t id) { return id == 8 ? juce::String("device:2") : juce::String(); };
    EXPECT_EQ(ui.audioTrackInputSourceId(8), "device:2");
    EXPECT_EQ(ui.audioTrackInputSourceId(9), "device:0");
}

TEST(DesktopRoutingSnapshotPatchesTest, TheHostKeepsEveryInsertAndInstrumentSlotIncludingSharedOnesTwice)
{
    auto project = domain::createDefaultDesktopProject();
    domain::ExternalPluginInsertState own;
    own.name = "Piano";
    own.formatName = "VST3";
    own.identifier = "piano.vst3";
    // Copied before the shared id is set, so own stays without one and is listed under its pad's
    // id instead.
    auto shared = own;
    shared.sharedInstanceId = "piano";
    auto& pads = project.groups().front().padTracks();
    pads[0].setSource(domain::PadSource::instrumentPluginSource(shared));
    pads[1].setSource(domain::PadSource::instrumentPluginSource(shared));
    pads[2].setSource(domain::PadSource::instrumentPluginSource(own));

    EXPECT_EQ(externalPluginEffectIds(project),
              (std::vector<std::string> { "pad-instrument:piano", "pad-instrument:piano",
                                          "pad-instrument:" + pads[2].id().value() }));
}

TEST(DesktopRoutingSnapshotPatchesTest, OnlyAnEnabledLaneWithPointsIsPlayable)
{
    struct Case
    {
        bool enabled;
        bool withPoints;
        bool playable;
    };
    for (const auto& c : { Case { true, true, true }, Case { false, true, false }, Case { true, false, false } })
    {
        auto project = domain::createDefaultDesktopProject();
        domain::AutomationLane lane;
        lane.parameterId = "mix.levelDecibels";
        lane.enabled = c.enabled;
        // Without points the lane is still added, so the third case tests an empty lane and not a
        // missing one.
        if (c.withPoints)
            lane.points = { { 0.0, -6.0 }, { 4.0, 0.0 } };
        domain::AutomationState state;
        state.lanes.push_back(lane);
        // If the state were refused, the project would hold no automation and the two negative
        // cases would pass for the wrong reason. The third group's sixth pad also makes the search
        // go beyond the first entries.
        ASSERT_TRUE(project.groups()[2].padTracks()[5].setAutomationState(state));
        EXPECT_EQ(computeProjectHasPlayableAutomation(project), c.playable) << c.enabled << c.withPoints;
    }
}

} // namespace
} // namespace nolk::desktop
