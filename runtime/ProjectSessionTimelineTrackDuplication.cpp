// A timeline track copied directly below itself, all or nothing.
#include "runtime/ProjectSession.h"

#include "runtime/InsertChainDuplication.h"
#include "runtime/TimelineTrackDuplication.h"
#include "runtime/TimelineTrackRules.h"
#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::runtime
{

namespace
{
// Sets only the message and hands back the same result, so sourceTrackId and anything else filled
// in earlier still reaches the caller.
TimelineTrackDuplicateResult& failWith(TimelineTrackDuplicateResult& result, const char* message)
{
    result.message = message;
    return result;
}
} // namespace

TimelineTrackDuplicateResult ProjectSession::duplicateAudioTrackForSongTimeline(SessionSequencerEngine& engine,
                                                                                std::uint64_t trackId)
{
    TimelineTrackDuplicateResult result;
    result.sourceTrackId = trackId;

    // Id 0 stands for no selection and is refused without a lookup.
    const auto* source = trackId != 0 ? findAudioTrack(trackId) : nullptr;
    if (source == nullptr)
        return failWith(result, "Selected track is not available.");

    const auto newTrackId = nextTimelineTrackId(project);
    if (newTrackId == 0)
        return failWith(result, "Could not allocate a duplicated track id.");

    // The copied inserts are new instances, plug-ins included.
    auto inserts = duplicatedInsertChain(source->insertChain());
    if (! inserts.chain.isValid())
        return failWith(result, "Selected track inserts could not be duplicated.");
    // The sum covers the active effects of the whole project plus those of the copy. Landing
    // exactly on the maximum is accepted; only a larger sum is refused.
    if (domain::activeInsertEffectCount(project) + inserts.chain.activeEffectCount() > maximumActiveInsertEffects)
        return failWith(result, "Duplicating this track would exceed the active insert limit.");

    auto& arrangement = engine.sequencerArrangement();
    // Gathered while the arrangement is still unchanged, and handed to
    // copyTimelineTrackArrangementContent once the new track is in the list.
    const auto content = timelineTrackArrangementContent(arrangement, trackId);

    // The instrument stays one instance for both tracks: an unshared one gets a key both carry.
    std::optional<domain::ExternalPluginInsertState> plugin;
    bool sourceNeedsSharedKey = false;
    if (const auto* sourcePlugin = source->instrumentPluginSource())
    {
        // This is a copy of the source's plug-in state, so giving it a key does not touch the
        // source track yet. The key is written back to the source only after the snapshots exist.
        plugin = *sourcePlugin;
        if (plugin->sharedInstanceId.empty())
        {
            plugin->sharedInstanceId = freshInstanceId();
            sourceNeedsSharedKey = true;
        }
        result.sharedInstanceId = plugin->sharedInstanceId;
    }

    domain::AudioTrackModel copy { newTrackId,
                                   duplicatedTimelineTrackName(*source, newTrackId),
                                   source->mixState(),
                                   std::move(inserts.chain),
                                   source->trackColour(),
                                   source->channelMode(),
                                   source->kind(),
                                   plugin,
                                   source->instrumentMidiInputSourceId() };
    // The chain has been moved into the copy by now, but renamedIds has not. Automation goes
    // through those ids because the copied inserts no longer carry the source's. Both the rewrite
    // and the copy's acceptance can refuse.
    auto automation = automationFollowingRenamedInserts(source->automationState(), inserts.renamedIds);
    if (! automation.has_value() || ! copy.setAutomationState(std::move(*automation)))
        return failWith(result, "Selected track automation could not be duplicated.");

    // Both values are read ahead of the steps that spoil them: copy is moved from when it enters
    // the list, and the source loses its name when it takes the plug-in back.
    const bool isInstrumentTrack = copy.isInstrumentTrack();
    const auto sourceName = source->name();

    // From here on a failure puts both back, so the project is left exactly as it was.
    const auto tracksBefore = project.audioTracks();
    // Plain auto drops the reference, so this is a separate arrangement and not a second name for
    // the live one.
    const auto arrangementBefore = arrangement;
    // Assigns both snapshots back whole whichever step failed, so no step needs an undo of its
    // own.
    const auto restoreAndFail = [&](const juce::String& message) -> TimelineTrackDuplicateResult& {
        project.audioTracks() = tracksBefore;
        arrangement = arrangementBefore;
        result.message = message;
        return result;
    };

    if (sourceNeedsSharedKey)
    {
        auto* writableSource = findMutableAudioTrack(trackId);
        if (writableSource == nullptr || ! writableSource->setInstrumentPluginSource(*plugin))
            return restoreAndFail("Selected instrument could not be prepared for sharing.");
        // Taking a plug-in renames the track after it; the user's name stays.
        if (! sourceName.empty())
            writableSource->setName(sourceName);
    }

    auto& tracks = project.audioTracks();
    const auto sourcePosition = timelineTrackPosition(tracks, trackId);
    if (sourcePosition == tracks.end())
        return restoreAndFail("Selected track is not available.");
    // Insertion happens before the given position, so std::next puts the copy directly below the
    // source. For the last track that position is the end, and the copy is appended.
    tracks.insert(std::next(sourcePosition), std::move(copy));

    // An empty message means success. The track is already in the list here, so a failure has to
    // remove it again along with any content copied so far.
    if (const auto message = copyTimelineTrackArrangementContent(arrangement, content, newTrackId, isInstrumentTrack,
                                                                 result);
        message.isNotEmpty())
        return restoreAndFail(message);

    markSequencerStateDirty(engine, withoutPatternResync);
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    notifyMixerChanged();

    result.ok = true;
    result.newTrackId = newTrackId;
    result.isInstrumentTrack = isInstrumentTrack;
    return result;
}

} // namespace nolk::runtime
