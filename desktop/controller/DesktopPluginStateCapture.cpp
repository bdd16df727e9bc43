/*
 * Brings the project's stored plug-in states up to date with what the lookup returns for each
 * hosted instance. The full walk visits insert chains by target and hands pads and instrument
 * tracks to their own methods, which can also be called for a single slot. Ids and stored states
 * are copied out before any edit, because the session calls change the model being walked. An
 * empty answer from the lookup leaves the stored state alone.
 */
#include "desktop/controller/DesktopPluginStateCapture.h"

#include "runtime/InstrumentSlotIds.h"
#include "runtime/ProjectSession.h"

#include <vector>

namespace nolk::desktop
{

DesktopPluginStateCapture::DesktopPluginStateCapture(runtime::ProjectSession& sessionToEdit, StateLookup stateLookup)
    : session(sessionToEdit), lookup(std::move(stateLookup))
{
}

void DesktopPluginStateCapture::captureExternalPluginStates()
{
    using Kind = runtime::MixerInsertTarget::Kind;
    // These three targets are identified by their kind alone, so no id is set.
    for (const auto kind : { Kind::SendA, Kind::SendB, Kind::Master })
    {
        runtime::MixerInsertTarget target;
        target.kind = kind;
        captureExternalPluginStatesForTarget(target);
    }

    // The captures edit the model, so the walk runs over copies of its ids.
    std::vector<domain::GroupId> groupIds;
    std::vector<domain::PadTrackId> padIds;
    std::vector<std::uint64_t> trackIds;
    const auto& project = session.getProject();
    for (const auto& group : project.groups())
    {
        groupIds.push_back(group.id());
        for (const auto& pad : group.padTracks())
            padIds.push_back(pad.id());
    }
    for (const auto& track : project.audioTracks())
        trackIds.push_back(track.id());

    // Every group chain is captured before the first pad. With two groups of two pads each, the
    // order is both groups, then the four pads.
    for (const auto groupId : groupIds)
    {
        runtime::MixerInsertTarget target;
        target.kind = Kind::Group;
        target.groupId = groupId;
        captureExternalPluginStatesForTarget(target);
    }
    for (const auto& padId : padIds)
    {
        captureExternalPluginStatesForTarget(runtime::MixerInsertTarget::pad(padId));
        capturePadInstrumentPluginState(padId);
    }
    for (const auto trackId : trackIds)
    {
        runtime::MixerInsertTarget target;
        target.kind = Kind::AudioTrack;
        target.audioTrackId = trackId;
        captureExternalPluginStatesForTarget(target);
        captureInstrumentTrackPluginState(trackId);
    }
}

void DesktopPluginStateCapture::captureExternalPluginStatesForTarget(const runtime::MixerInsertTarget& target)
{
    const auto* chain = session.insertChainFor(target);
    if (chain == nullptr)
        return;
    // Each session call below edits this chain, so the ids and states are copied first and the
    // chain is not read again.
    std::vector<std::pair<std::string, domain::ExternalPluginInsertState>> effects;
    for (const auto& effect : chain->effects)
        if (effect.isExternalPlugin())
            effects.emplace_back(effect.id, effect.plugin);
    for (const auto& [effectId, stored] : effects)
        if (auto state = lookup(effectId, stored))
            session.setExternalPluginInsertState(target, effectId, std::move(*state));
}

void DesktopPluginStateCapture::capturePadInstrumentPluginState(const domain::PadTrackId& padTrackId)
{
    // A pad that is gone, or that plays no plug-in, ends here without a lookup.
    const auto* pad = session.findPadTrack(padTrackId);
    const auto* stored = pad != nullptr ? pad->instrumentPluginSource() : nullptr;
    if (stored == nullptr)
        return;
    auto state = lookup(runtime::padInstrumentSlotId(*stored, padTrackId), *stored);
    if (!state)
        return;
    // The host knows the instance, not which pad plays it or at which note.
    state->sharedInstanceId = stored->sharedInstanceId;
    // `stored` points into the project, so these fields must be copied before the session call
    // replaces the state.
    state->padNoteMidi = stored->padNoteMidi;
    session.setPadInstrumentPluginState(padTrackId, std::move(*state));
}

void DesktopPluginStateCapture::captureInstrumentTrackPluginState(std::uint64_t audioTrackId)
{
    const auto* track = session.findAudioTrack(audioTrackId);
    const auto* stored = track != nullptr ? track->instrumentPluginSource() : nullptr;
    if (stored == nullptr)
        return;
    auto state = lookup(runtime::instrumentTrackSlotId(audioTrackId, *stored), *stored);
    if (!state)
        return;
    // As for pads, the instance and note fields come from the project and are copied before the
    // edit.
    state->sharedInstanceId = stored->sharedInstanceId;
    state->padNoteMidi = stored->padNoteMidi;
    session.setInstrumentTrackPluginState(audioTrackId, std::move(*state));
}

} // namespace nolk::desktop
