/*
 * Builds the routing snapshot and hands it to the port, either at once, from a queued request, or
 * for an automation tick. The publishing paths share one snapshot buffer, which each overwrites
 * before handing it over. Three fields remember whether that snapshot carries automation, whether
 * it came from a preview, and at which tick. The timer and seek handlers read them to skip
 * needless rebuilds and to know when to return to stored values.
 */
#include "desktop/controller/DesktopRoutingPublisher.h"

#include "audio/engine/MixerRoutingSnapshot.h"
#include "domain/ProjectModel.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopRoutingPublisher::DesktopRoutingPublisher(Port& portToUse)
    : port(portToUse), routing(std::make_unique<audio::MixerRoutingSnapshot>())
{
}

DesktopRoutingPublisher::~DesktopRoutingPublisher() = default;

void DesktopRoutingPublisher::publish(bool releaseStalePluginInserts, bool preparePlugins)
{
    // The routing is built from the current model, so it already covers the queued edits; leaving
    // the request in place would publish the same thing twice.
    dropQueued();
    publishNow(releaseStalePluginInserts, preparePlugins);
}

void DesktopRoutingPublisher::publishNow(bool releaseStalePluginInserts, bool preparePlugins)
{
    // Runs before the build, so inserts are let go before the new routing is put together.
    if (releaseStalePluginInserts)
        port.retainUsedPluginInserts();
    // Counting in is treated like playing, so an edit made then does not drop the automated
    // values.
    if ((port.isSequencerPlaying() || port.isSequencerCountingIn()) && projectHasPlayableAutomation())
    {
        publishAutomationRoutingSnapshotForTick(port.sequencerPlayheadTick(), preparePlugins);
        return;
    }
    // The plain routing replaces any automated one, so the flags must be cleared or the next timer
    // pass would take it for automated.
    automationSnapshotApplied = false;
    automationSnapshotPreview = false;
    port.showAutomationPlaybackTick(std::nullopt);
    port.buildRoutingSnapshot(*routing, std::nullopt);
    port.publishRoutingSnapshot(*routing, preparePlugins);
}

void DesktopRoutingPublisher::queue(bool parameterChange)
{
    pending = true;
    // A parameter change needs no preparation, but it must not take it from a pad change
    // queued with it: the one publication prepares when any request asked for it.
    if (!parameterChange)
        prepareQueuedPlugins = true;
    port.scheduleQueuedPublication();
}

void DesktopRoutingPublisher::publishQueued()
{
    if (!pending)
        return;
    // Both flags are copied and cleared before publishing, so a request queued during publishNow
    // is kept for the next pass instead of being wiped afterwards.
    const bool prepare = prepareQueuedPlugins;
    pending = false;
    prepareQueuedPlugins = false;
    publishNow(false, prepare);
}

void DesktopRoutingPublisher::dropQueued()
{
    pending = false;
    prepareQueuedPlugins = false;
    port.cancelQueuedPublication();
}

void DesktopRoutingPublisher::publishAutomationRoutingSnapshotForTick(std::int64_t tick, bool preparePlugins)
{
    const auto at = std::max<std::int64_t>(tick, 0);
    // Each call marks the snapshot as playback, not preview; previewAutomationAtTimelineTick sets
    // its own mark afterwards.
    automationSnapshotApplied = true;
    automationSnapshotPreview = false;
    lastAutomationTick = at;
    port.buildRoutingSnapshot(*routing, at);
    port.publishRoutingSnapshot(*routing, preparePlugins);
    port.showAutomationPlaybackTick(at);
}

void DesktopRoutingPublisher::clearAutomationSnapshotAndUi(bool republish)
{
    // The views are reset even when no automated snapshot is applied; the engine is republished
    // only when one was.
    port.showAutomationPlaybackTick(std::nullopt);
    if (!automationSnapshotApplied)
        return;
    // Cleared before publishing, so the state is already plain when the port is called.
    automationSnapshotApplied = false;
    automationSnapshotPreview = false;
    lastAutomationTick = 0;
    if (republish)
        publish(keepStaleInserts, leavePluginsUnprepared);
}

void DesktopRoutingPublisher::runAutomationPlaybackTick()
{
    if (!projectHasPlayableAutomation())
    {
        clearAutomationSnapshotAndUi(republishAfterClearing);
        return;
    }
    if (port.isSequencerPlaying())
    {
        const auto tick = port.sequencerPlayheadTick();
        // An unmoved playhead costs nothing: with tick 960 applied, another pass at 960 publishes
        // nothing and 961 does.
        if (!automationSnapshotApplied || tick != lastAutomationTick)
            publishAutomationRoutingSnapshotForTick(tick, leavePluginsUnprepared);
        return;
    }
    // Once the transport stops, a snapshot left by playback is not a preview, so it falls through
    // and is cleared.
    if (port.isSequencerCountingIn() || automationSnapshotPreview)
        return;
    clearAutomationSnapshotAndUi(republishAfterClearing);
}

void DesktopRoutingPublisher::previewAutomationAtTimelineTick(std::int64_t tick)
{
    // While the transport runs, the timer follows the playhead, and a preview at another tick
    // would compete with it.
    if (port.isSequencerPlaying() || port.isSequencerCountingIn())
        return;
    if (!projectHasPlayableAutomation())
    {
        clearAutomationSnapshotAndUi(republishAfterClearing);
        return;
    }
    const auto at = std::max<std::int64_t>(tick, 0);
    // The same tick again changes nothing the views show.
    if (automationSnapshotApplied && automationSnapshotPreview && lastAutomationTick == at)
        return;
    publishAutomationRoutingSnapshotForTick(at, leavePluginsUnprepared);
    // Has to follow the publication, which resets this flag; otherwise the next timer pass would
    // clear the preview.
    automationSnapshotPreview = true;
}

bool DesktopRoutingPublisher::projectHasPlayableAutomation()
{
    // The scan walks the whole project, so its answer is kept until forgetPlayableAutomation is
    // called; model changes must call that or playback goes by the old answer.
    if (!playableAutomation)
        playableAutomation = port.computeProjectHasPlayableAutomation();
    return *playableAutomation;
}

bool computeProjectHasPlayableAutomation(const domain::ProjectModel& project)
{
    const auto playable = [](const domain::AutomationState& state) {
        return std::any_of(state.lanes.begin(), state.lanes.end(),
                           [](const domain::AutomationLane& lane) { return lane.enabled && !lane.points.empty(); });
    };
    for (const auto& group : project.groups())
    {
        if (playable(group.automationState()))
            return true;
        for (const auto& pad : group.padTracks())
            if (playable(pad.automationState()))
                return true;
    }
    return std::any_of(project.audioTracks().begin(), project.audioTracks().end(),
                       [&](const domain::AudioTrackModel& track) { return playable(track.automationState()); });
}

} // namespace nolk::desktop
