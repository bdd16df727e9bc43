// Instrument plug-in instances shared by pads and instrument tracks through their instance key.
#include "runtime/ProjectSession.h"

namespace nolk::runtime
{
namespace
{
// The shared id wins when there is one; otherwise the plug-in identifier serves as the key. A
// state with shared id "x" and one with no shared id but identifier "x" thus count as the same
// instance. The result refers into the state passed in, which must outlive it.
const std::string& instanceKeyOf(const domain::ExternalPluginInsertState& state)
{
    return state.sharedInstanceId.empty() ? state.identifier : state.sharedInstanceId;
}

bool isUsableInstrumentTrack(const domain::AudioTrackModel* track)
{
    return track != nullptr && track->isInstrumentTrack();
}
} // namespace

// Walks the pads group by group and then the audio tracks, keeping one copy per instance key. When
// several owners share a key, the first one met supplies the listed state, so pads take precedence
// over tracks. Invalid states and those with an empty key are left out.
std::vector<domain::ExternalPluginInsertState> ProjectSession::sharedInstrumentPlugins() const
{
    std::vector<domain::ExternalPluginInsertState> listed;

    const auto consider = [&listed](const domain::ExternalPluginInsertState* state) {
        if (state == nullptr || ! state->isValid() || instanceKeyOf(*state).empty())
            return;

        const auto& key = instanceKeyOf(*state);
        const bool known = std::any_of(listed.begin(), listed.end(),
                                       [&key](const auto& entry) { return instanceKeyOf(entry) == key; });
        if (! known)
            listed.push_back(*state);
    };

    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            consider(pad.instrumentPluginSource());

    for (const auto& track : project.audioTracks())
        consider(track.instrumentPluginSource());

    return listed;
}

// Common last step for assigning a plug-in and for updating its state. The state is normalised
// before the track sees it, and listeners are told only once the track has accepted it. The track
// reference is not used after the first notification.
bool ProjectSession::storeInstrumentTrackPlugin(domain::AudioTrackModel& track, domain::ExternalPluginInsertState state)
{
    normaliseInstrumentPluginState(state);

    if (! track.setInstrumentPluginSource(std::move(state)))
        return false;

    markChanged();
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    notifyMixerChanged();
    return true;
}

bool ProjectSession::assignInstrumentPluginToInstrumentTrack(std::uint64_t trackId, domain::ExternalPluginInsertState state)
{
    auto* track = findMutableAudioTrack(trackId);
    if (! isUsableInstrumentTrack(track) || ! state.isValid())
        return false;

    return storeInstrumentTrackPlugin(*track, std::move(state));
}

bool ProjectSession::assignSharedInstrumentToInstrumentTrack(std::uint64_t trackId, const std::string& sharedInstanceId)
{
    if (sharedInstanceId.empty() || ! isUsableInstrumentTrack(findAudioTrack(trackId)))
        return false;

    // Iterates over copies, so filling in the shared id below alters the entry to be assigned and
    // not the pad or track it was found on.
    for (auto entry : sharedInstrumentPlugins())
    {
        if (instanceKeyOf(entry) != sharedInstanceId)
            continue;

        // An instance known only by its identifier keeps that identifier as its key.
        if (entry.sharedInstanceId.empty())
            entry.sharedInstanceId = sharedInstanceId;

        return assignInstrumentPluginToInstrumentTrack(trackId, std::move(entry));
    }

    return false;
}

bool ProjectSession::setInstrumentTrackPluginState(std::uint64_t trackId, domain::ExternalPluginInsertState state)
{
    auto* track = findMutableAudioTrack(trackId);
    // Updates a plug-in that is already there; a track without one is refused, unlike in
    // assignInstrumentPluginToInstrumentTrack.
    if (! isUsableInstrumentTrack(track) || track->instrumentPluginSource() == nullptr || ! state.isValid())
        return false;

    return storeInstrumentTrackPlugin(*track, std::move(state));
}

bool ProjectSession::setInstrumentTrackMidiInputSource(std::uint64_t trackId, std::string sourceId)
{
    auto* track = findMutableAudioTrack(trackId);
    if (! isUsableInstrumentTrack(track) || ! track->setInstrumentMidiInputSourceId(std::move(sourceId)))
        return false;

    markChanged();
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    return true;
}

// Clears the instance from every pad and track found using it and returns how many owners were
// changed, not how many instances: two pads and one track on the same key give 3. An empty key
// matches nothing and returns 0.
int ProjectSession::removeInstrumentPluginInstance(const std::string& instanceKey)
{
    if (instanceKey.empty())
        return 0;

    int changed = 0;

    // Ids first: listeners may edit the session while being told, so no reference into the
    // model is held across a notification.
    std::vector<domain::PadTrackId> padIds;
    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            padIds.push_back(pad.id());

    for (const auto& padId : padIds)
    {
        // Looked up afresh on each pass, because a listener told about an earlier pad may have
        // removed this one; a missing pad is simply skipped.
        const auto* pad = findPadTrack(padId);
        const auto* plugin = pad != nullptr ? pad->instrumentPluginSource() : nullptr;
        if (plugin == nullptr || instanceKeyOf(*plugin) != instanceKey)
            continue;

        discardUndoSnapshot(padId);
        auto* mutablePad = findMutablePadTrack(padId);
        mutablePad->clearSource();
        // An empty instrument slot: the kind stays, the plug-in goes.
        mutablePad->setSource(domain::PadSource::instrumentPluginSource(domain::ExternalPluginInsertState {}));
        markDirtyAndNotifyPad(padId);
        ++changed;
    }

    std::vector<std::uint64_t> trackIds;
    for (const auto& track : project.audioTracks())
        trackIds.push_back(track.id());

    for (const auto trackId : trackIds)
    {
        auto* track = findMutableAudioTrack(trackId);
        const auto* plugin = track != nullptr ? track->instrumentPluginSource() : nullptr;
        // The clearing call stands last in the condition, so it runs only for a track whose key
        // matches. If the track refuses, it is neither counted nor announced.
        if (plugin == nullptr || instanceKeyOf(*plugin) != instanceKey || ! track->clearInstrumentPluginSource())
            continue;

        markChanged();
        callListeners([this](Listener& l) { l.projectModelChanged(*this); });
        notifyMixerChanged();
        ++changed;
    }

    return changed;
}

} // namespace nolk::runtime
