/*
 * Renders selected song items to a temporary audio file, brings that file back as a clip and then
 * silences or removes the sources. Both handlers read and check their arguments, render while no
 * edit is open, and only inside the edit import the file, touch the sources, refresh playback
 * where needed and build the answer. The rendered file has one owner, made by renderBounce and
 * emptied by importBounce; if no import is reached, the handler's own exit destroys it. Sources
 * are touched only after the import has succeeded.
 */
#include "mcp/tools/McpTimelineBounceHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/AudioTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpRenderedFileCleanup.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "runtime/TimelineAudioImportResult.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <memory>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;
using desktop::idVar;
using desktop::tickVar;

namespace
{
// The selection rendered to its temporary file, which goes when this does: whatever happens
// after a successful render, nothing is left in the temporary folder.
using RenderedBounce = std::unique_ptr<TempFileCleanup>;

// Throws when the render fails, so the returned owner is never null. It must be called before the
// project edit opens, because a failure here has nothing to undo.
RenderedBounce renderBounce(const DesktopMcpService& service, const runtime::TimelineBounceRenderRequest& request)
{
    const auto rendered = service.projectSession().renderTimelineBounceToTemporaryFile(service.audioEngine(), request);
    if (! rendered.ok)
        throw ToolError(rendered.message.isNotEmpty() ? rendered.message.toStdString() : std::string("Bounce failed"));
    // From here on the file belongs to this object, and moving or resetting the pointer decides
    // when it is deleted.
    return std::make_unique<TempFileCleanup>(rendered.file);
}

// Imports the render and deletes it right after, whether the import took it or not.
runtime::TimelineAudioImportResult importBounce(DesktopMcpService& service, RenderedBounce& rendered,
                                                std::int64_t startTick, std::uint64_t audioLaneId,
                                                std::uint64_t audioTrackId, const juce::String& displayName)
{
    runtime::EngineSessionSequencer sequencer(service.audioEngine());
    auto imported = service.projectSession().importAudioFileToSongTimeline(rendered->getFile(), startTick, sequencer,
                                                                           audioLaneId, audioTrackId, displayName);
    // The import has returned by now, so the session must not need the file any longer. The
    // caller's pointer is null afterwards and getFile must not be called through it again. If the
    // import throws, this line is skipped and the caller's pointer deletes the file when the
    // handler unwinds.
    rendered.reset();
    return imported;
}

// Never returns, so a caller can go on below the call as if the import had succeeded, without an
// else branch.
[[noreturn]] void failImport(const runtime::TimelineAudioImportResult& imported)
{
    throw ToolError(imported.message.isNotEmpty() ? imported.message.toStdString()
                                                  : std::string("Bounce import failed"));
}

// Answers whether any clip changed; an empty set answers false. The call stands left of the || on
// purpose: the other way round, the first change would short-circuit the rest and leave the later
// clips sounding.
bool muteMidiClips(DesktopMcpService& service, const std::set<std::uint64_t>& midiClipIds)
{
    auto& engine = service.audioEngine();
    bool changed = false;
    for (const auto id : midiClipIds)
        changed = engine.getSequencerArrangement().setMidiClipMuted(id, true) || changed;
    // The arrangement was edited directly, so the session has to be told; with no change the state
    // is not marked.
    if (changed)
    {
        runtime::EngineSessionSequencer sequencer(engine);
        service.projectSession().markSequencerStateDirty(sequencer, runtime::ProjectSession::withoutPatternResync);
    }
    return changed;
}

// Edits the arrangement without telling the session. The caller must mark the sequencer state
// dirty and refresh the song afterwards, which bounceInPlace does once for all four kinds.
void deleteBouncedSources(sequencer::SequencerArrangementEngine& arrangement,
                          const runtime::TimelineBounceRenderRequest& request)
{
    for (const auto id : request.audioClipIds)
        arrangement.deleteAudioClip(id);
    // A selected block may have taken its pad clips with it already.
    for (const auto id : request.padClipIds)
        if (arrangement.findPadClip(id) != nullptr)
            arrangement.deletePadClipPreservingSequenceBlock(id);
    for (const auto id : request.midiClipIds)
        arrangement.deleteMidiClip(id);
    // A block goes only when its own id was selected; deleting its pad clips above does not take
    // it along.
    for (const auto id : request.sequenceBlockIds)
        arrangement.deleteSequenceBlock(id);
}

// Must follow the edits, since the snapshot takes the arrangement as it stands. With any other
// playback target active, nothing is refreshed.
void refreshSongWhenItPlays(DesktopMcpService& service)
{
    if (service.projectSession().getActivePlaybackTarget().isSong())
        service.audioEngine().refreshSequencerPlaybackArrangementSongSnapshot();
}

// Read while the answer is built, after the edits, so the number covers what the step has changed.
int modelGeneration(const DesktopMcpService& service)
{
    return static_cast<int>(service.projectSession().getModelGeneration());
}
} // namespace

ToolHandler bounceToNewTrack(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto request = service.timelineBounceRequestFromArgs(arguments);
        // Declared outside the lambda and captured by reference: importBounce empties it inside
        // the step, and it still cleans up when the step never starts.
        auto rendered = renderBounce(service, request);

        return desktop::runInUndoGesture(service.beginProjectEdit("Bounce to new track"), [&] {
            auto& session = service.projectSession();
            runtime::EngineSessionSequencer sequencer(service.audioEngine());

            // Filled in by the session; it is a usable id only once the create call has answered
            // true.
            std::uint64_t trackId = 0;
            if (! session.createAudioTrackForSongTimeline(sequencer, trackId, domain::AudioTrackChannelMode::stereo))
                throw ToolError("Could not create an audio track");
            // Needs the new id, so it can only be built after the track exists: track 12 becomes
            // "BOUNCE 12". The same text is the clip's display name.
            const auto trackName = "BOUNCE " + juce::String(static_cast<juce::int64>(trackId));
            session.renameAudioTrack(trackId, trackName);

            // Onto the track's own lane when it has one, else onto a new lane of the track.
            const auto laneId = service.firstTimelineAudioLaneIdForTrack(trackId);
            // Exactly one of the two ids is set. With lane 7 on track 12 the call gets 7 and 0;
            // without a lane it gets 0 and 12. Two zeros would ask for yet another track.
            const auto imported = importBounce(service, rendered, request.startTick, laneId, laneId != 0 ? 0 : trackId,
                                               trackName);
            if (! imported.ok)
            {
                // Gone even when the host cannot put the project back.
                session.deleteAudioTrackFromSongTimeline(sequencer, trackId);
                failImport(imported);
            }

            // The render is finished by now, so muting cannot reach into it. Both results are
            // stored before they are combined, so the MIDI clips are muted even when an audio clip
            // has already changed.
            const auto mutedAudio = session.setTimelineAudioClipsMuted(sequencer, request.audioClipIds, true);
            const auto mutedMidi = muteMidiClips(service, request.midiClipIds);
            if (mutedAudio || mutedMidi)
                refreshSongWhenItPlays(service);

            // The ticks repeat the request and are not measured on the imported clip. The two
            // muted flags tell whether something changed, so they are false when every source was
            // muted before.
            return json::object({ { "ok", true },
                                  { "modelGeneration", modelGeneration(service) },
                                  { "audioTrackId", idVar(trackId) },
                                  { "audioLaneId", idVar(imported.audioLaneId) },
                                  { "audioClipId", idVar(imported.audioClipId) },
                                  { "startTick", tickVar(request.startTick) },
                                  { "endTick", tickVar(request.endTick) },
                                  { "mutedSourceAudioClips", mutedAudio },
                                  { "mutedSourceMidiClips", mutedMidi } });
        });
    };
}

ToolHandler bounceInPlace(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto request = service.timelineBounceRequestFromArgs(arguments);
        // Required, and at least 1, because the import reads lane 0 as no destination and would
        // not stay in place.
        const auto laneId =
            static_cast<std::uint64_t>(requireInt(arguments, "destinationAudioLaneId", 1, largestToolId));
        // Used for the check here and again inside the step for the deletes, so the engine has to
        // keep the same arrangement object in between.
        auto& arrangement = service.audioEngine().getSequencerArrangement();
        if (arrangement.findAudioLane(laneId) == nullptr)
            throw ToolError("Unknown destinationAudioLaneId");

        auto rendered = renderBounce(service, request);

        return desktop::runInUndoGesture(service.beginProjectEdit("Bounce in place"), [&] {
            // The lane alone fixes the destination, so the track is 0. The clip name is fixed
            // because no new track id exists to tell it apart.
            const auto imported = importBounce(service, rendered, request.startTick, laneId, 0, "BOUNCE");
            if (! imported.ok)
                failImport(imported);

            // After the import, so a refused import throws while all the sources are still in
            // place.
            deleteBouncedSources(arrangement, request);
            runtime::EngineSessionSequencer sequencer(service.audioEngine());
            // One mark for all the deletes, set before the refresh and before the generation is
            // read for the answer.
            service.projectSession().markSequencerStateDirty(sequencer, runtime::ProjectSession::withoutPatternResync);
            refreshSongWhenItPlays(service);

            return json::object({ { "ok", true },
                                  { "modelGeneration", modelGeneration(service) },
                                  { "audioLaneId", idVar(imported.audioLaneId) },
                                  { "audioClipId", idVar(imported.audioClipId) },
                                  { "startTick", tickVar(request.startTick) },
                                  { "endTick", tickVar(request.endTick) } });
        });
    };
}

} // namespace nolk::mcp::handlers
