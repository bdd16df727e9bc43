/*
 * Edits MIDI clips and their notes on the song timeline. Each handler checks the model generation,
 * reads bounded arguments, validates what it can against the current clip or track, and passes a
 * small lambda to runArrangementEdit. That function owns the undo gesture: it runs the lambda on
 * the engine's arrangement, tells the session about the change and builds the shared answer, to
 * which the lambda's extra keys are added. Callers give note positions relative to the visible
 * start of the clip; handlers convert them to song or source ticks, depending on what the
 * arrangement call takes.
 */
#include "mcp/tools/McpMidiClipHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/AudioTrackModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

namespace
{
// Extra answer keys, in order, added after the song arrangement result.
using ExtraKeys = std::vector<std::pair<const char*, juce::var>>;

// Ids start at 1, which leaves 0 free as the arrangement's sign for "nothing created". The lower
// bound also makes the later casts to unsigned lossless.
std::int64_t readId(const juce::var& arguments, const char* name)
{
    return requireInt(arguments, name, 1, largestToolId);
}

// For positions that may lie at the very start, so 0 is allowed.
std::int64_t readTick(const juce::var& arguments, const char* name)
{
    return requireInt(arguments, name, 0, largestToolTick);
}

// For values that must be at least 1. Besides lengths, this covers an exclusive clip end and a
// split point, neither of which can sensibly be tick 0.
std::int64_t readLength(const juce::var& arguments, const char* name)
{
    return requireInt(arguments, name, 1, largestToolTick);
}

// The arrangement lives in the audio engine, not in the project session, which is why
// runArrangementEdit has to report each change to the session.
sequencer::SequencerArrangementEngine& arrangementOf(DesktopMcpService& service)
{
    return service.audioEngine().getSequencerArrangement();
}

// The reference points into the arrangement, so handlers take the ticks they need from it before
// the edit runs. Some call this for its check alone and drop the result.
const sequencer::MidiClip& requireMidiClip(DesktopMcpService& service, std::int64_t midiClipId)
{
    if (const auto* clip = arrangementOf(service).findMidiClip(static_cast<std::uint64_t>(midiClipId)))
        return *clip;
    throw ToolError("Unknown midiClipId");
}

// Returns a pointer into the clip's own note list, or null when the id is absent. It is valid just
// as long as that list stays unchanged, so read it before an edit.
const sequencer::MidiNoteEvent* findNote(const sequencer::MidiClip& clip, std::int64_t noteId)
{
    for (const auto& note : clip.notes)
        if (note.noteId == static_cast<std::uint64_t>(noteId))
            return &note;
    return nullptr;
}

// startTick counts from the clip's visible start, and the end is exclusive. In a clip of 960
// ticks, a note at 720 with length 240 ends at 960 and fits; length 241 is refused.
void requireNoteRangeInsideClip(const sequencer::MidiClip& clip, std::int64_t startTick, std::int64_t lengthTicks,
                                const char* message)
{
    // Both are at most 2^31 - 1, so the sum cannot overflow.
    if (startTick + lengthTicks > clip.timelineLengthTicks)
        throw ToolError(message);
}

// The edit as one project undo step. `edit` calls the arrangement and answers the extra keys,
// or nothing when the arrangement refused, which leaves it as it was: the gesture is then
// dropped without a step and the call fails with `rejection`. Anything thrown later puts the
// project back as it was at the gesture's start.
template <typename Edit>
juce::var runArrangementEdit(DesktopMcpService& service, const juce::String& stepName, const char* rejection,
                             Edit&& edit)
{
    // Begun before the arrangement is touched, because the gesture's starting state is what a
    // later failure goes back to.
    auto gesture = service.beginProjectEdit(stepName);
    try
    {
        // An empty ExtraKeys and nullopt mean different things: the first is success with nothing
        // to add, the second a refusal. An edit without new ids must therefore return ExtraKeys
        // {}.
        const std::optional<ExtraKeys> extraKeys = edit(arrangementOf(service));
        if (! extraKeys.has_value())
        {
            // The throw below is caught by this function's own catch block, so cancelAndRestore is
            // called on the gesture after cancel. The two must keep working in that order.
            gesture.cancel();
            throw ToolError(rejection);
        }

        auto& session = service.projectSession();
        auto& engine = service.audioEngine();
        runtime::EngineSessionSequencer sequencer(engine);
        // The edit went straight to the engine, so the session has to be told that sequencer state
        // has changed. This comes before the answer is built, so the answer describes the project
        // after the edit.
        session.markSequencerStateDirty(sequencer, runtime::ProjectSession::withoutPatternResync);
        // Playback in song mode works from a snapshot, which would go on without the edit unless
        // refreshed. With another playback target active there is no need for it here.
        if (session.getActivePlaybackTarget().isSong())
            engine.refreshSequencerPlaybackArrangementSongSnapshot();

        // Built while the gesture is still open, so a failure in making the answer also rolls the
        // edit back.
        auto result = service.songArrangementResult(0, 0);
        // setProperty replaces a key of the same name, so an extra key must not share a name with
        // the arrangement result unless it is meant to override it.
        for (const auto& [key, value] : *extraKeys)
            result.getDynamicObject()->setProperty(key, value);

        // Must stay the last step that can matter: once the gesture is finished, the edit stands
        // as an undo step.
        gesture.finish();
        return result;
    }
    catch (...)
    {
        // Catches everything so that no exception type can leave a half-made edit behind, then
        // rethrows it unchanged for the caller to report.
        gesture.cancelAndRestore();
        throw;
    }
}

juce::var idArrayVar(const std::vector<std::uint64_t>& ids)
{
    juce::Array<juce::var> elements;
    for (const auto id : ids)
        elements.add(desktop::idVar(id));
    return elements;
}

// The notes a velocity edit reaches: the named one first, then, in stored order, every visible
// note whose visible start is `startTick`.
std::vector<std::uint64_t> notesForVelocity(const sequencer::MidiClip& clip, std::optional<std::int64_t> noteId,
                                            std::optional<std::int64_t> startTick)
{
    // The arguments combine as a union, not as a filter: a noteId and a startTick together reach
    // the named note plus each visible note at that tick. The named note is taken even if it lies
    // outside the visible part of the clip.
    std::vector<std::uint64_t> ids;
    if (noteId.has_value())
    {
        const auto* note = findNote(clip, *noteId);
        if (note == nullptr)
            throw ToolError("Unknown noteId");
        ids.push_back(note->noteId);
    }

    if (startTick.has_value())
    {
        // Notes are stored in source ticks, and the clip shows a window of them. With
        // sourceStartTick 480 and a length of 960, the window runs from 480 up to but not
        // including 1440.
        const auto windowStart = clip.sourceStartTick;
        const auto windowEnd = clip.sourceStartTick + clip.timelineLengthTicks;
        for (const auto& note : clip.notes)
        {
            // In that window, a note at 400 with length 200 ends at 600 and shows. With length 80
            // it ends exactly at 480 and does not.
            const bool visible = note.startTick < windowEnd && note.startTick + note.lengthTicks > windowStart;
            // A note cut off by the left edge appears to begin at 0. The note at 400 gives 400 -
            // 480 = -80, raised to 0, so startTick 0 reaches it along with notes that truly begin
            // at 480.
            const auto visibleStart = std::max<std::int64_t>(note.startTick - windowStart, 0);
            // The search of ids keeps the named note from being listed twice when it also begins
            // at startTick; a second entry would set its velocity again.
            if (visible && visibleStart == *startTick
                && std::find(ids.begin(), ids.end(), note.noteId) == ids.end())
                ids.push_back(note.noteId);
        }
    }

    // A noteId has either added an entry or thrown by now, so this is reached when a startTick
    // alone matched nothing.
    if (ids.empty())
        throw ToolError("No MIDI notes matched noteId or startTick");
    return ids;
}
} // namespace

// Clips -----------------------------------------------------------------------------------

ToolHandler resizeMidiClip(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto midiClipId = readId(arguments, "midiClipId");
        const auto startTick = readTick(arguments, "timelineStartTick");
        // Read from 1 because an exclusive end of 0 could not enclose anything. The comparison
        // below then requires at least one tick of length.
        const auto endTick = readLength(arguments, "timelineEndTickExclusive");
        if (endTick <= startTick)
            throw ToolError("timelineEndTickExclusive must be greater than timelineStartTick");
        // The clip is read before the edit, and the two values derived from it are plain numbers,
        // so the resize does not depend on the reference afterwards.
        const auto& clip = requireMidiClip(service, midiClipId);
        // The song tick of the note area's source tick 0, and where the area ends.
        const auto sourceOrigin = clip.timelineStartTick - clip.sourceStartTick;
        // For a clip at song tick 1920 with sourceStartTick 480 and sourceLengthTicks 3840, the
        // origin is 1440 and the end is 5280. These are the limits handed to the arrangement along
        // with the new range.
        const auto sourceEnd = sourceOrigin + clip.sourceLengthTicks;

        const auto stepName = "Resize MIDI CLIP " + juce::String(midiClipId) + " to ticks " + juce::String(startTick)
                              + "-" + juce::String(endTick);
        return runArrangementEdit(service, stepName, "MIDI clip resize was rejected or unchanged",
                                  [&](sequencer::SequencerArrangementEngine& arrangement) -> std::optional<ExtraKeys> {
                                      // A false return also covers a range equal to the present
                                      // one, as the rejection text says, so repeating a resize is
                                      // an error and not a silent success.
                                      if (! arrangement.setMidiClipTimelineRangeWithinSource(
                                              static_cast<std::uint64_t>(midiClipId), startTick, endTick,
                                              sourceOrigin, sourceEnd))
                                          return std::nullopt;
                                      return ExtraKeys {};
                                  });
    };
}

ToolHandler splitMidiClip(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto midiClipId = readId(arguments, "midiClipId");
        // A song tick, at least 1. Whether it falls inside the clip is not tested here; the
        // arrangement decides, and a refusal becomes the rejection error.
        const auto splitTick = readLength(arguments, "splitTick");
        // Called for the check alone, so an unknown clip gets its own message instead of the
        // general rejection, and no gesture is begun.
        requireMidiClip(service, midiClipId);

        const auto stepName = "Split MIDI CLIP " + juce::String(midiClipId) + " at tick " + juce::String(splitTick);
        return runArrangementEdit(service, stepName, "MIDI clip split was rejected",
                                  [&](sequencer::SequencerArrangementEngine& arrangement) -> std::optional<ExtraKeys> {
                                      // Filled in by the split, so it is read only after the call
                                      // has reported success.
                                      std::uint64_t rightId = 0;
                                      if (! arrangement.splitMidiClipAtTick(static_cast<std::uint64_t>(midiClipId),
                                                                            splitTick, rightId))
                                          return std::nullopt;
                                      return ExtraKeys { { "rightMidiClipId", desktop::idVar(rightId) } };
                                  });
    };
}

ToolHandler duplicateMidiClip(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto midiClipId = readId(arguments, "midiClipId");
        const auto startTick = readTick(arguments, "timelineStartTick");
        requireMidiClip(service, midiClipId);

        const auto stepName = "Duplicate MIDI CLIP " + juce::String(midiClipId) + " to tick " + juce::String(startTick);
        return runArrangementEdit(service, stepName, "MIDI clip duplicate was rejected",
                                  [&](sequencer::SequencerArrangementEngine& arrangement) -> std::optional<ExtraKeys> {
                                      // Failure comes back as id 0 here, not as false, and is
                                      // turned into nullopt so that runArrangementEdit drops the
                                      // gesture.
                                      const auto newId = arrangement.duplicateMidiClip(
                                          static_cast<std::uint64_t>(midiClipId), startTick);
                                      if (newId == 0)
                                          return std::nullopt;
                                      return ExtraKeys { { "newMidiClipId", desktop::idVar(newId) } };
                                  });
    };
}

ToolHandler drawMidiClip(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto audioTrackId = readId(arguments, "audioTrackId");
        const auto startTick = readTick(arguments, "timelineStartTick");
        const auto lengthTicks = readLength(arguments, "timelineLengthTicks");
        // Tracks are looked up in the session although the clip is created in the engine's
        // arrangement. The check here keeps clips from being drawn on audio tracks or on ids that
        // do not exist.
        const auto* track = service.projectSession().findAudioTrack(static_cast<std::uint64_t>(audioTrackId));
        if (track == nullptr || ! track->isInstrumentTrack())
            throw ToolError("Unknown instrument track audioTrackId");

        const auto stepName = "Draw MIDI CLIP on MIDI TRACK " + juce::String(audioTrackId) + " at tick "
                              + juce::String(startTick);
        return runArrangementEdit(service, stepName, "MIDI clip draw was rejected",
                                  [&](sequencer::SequencerArrangementEngine& arrangement) -> std::optional<ExtraKeys> {
                                      const auto newId = arrangement.createMidiClip(
                                          static_cast<std::uint64_t>(audioTrackId), startTick, lengthTicks);
                                      if (newId == 0)
                                          return std::nullopt;
                                      // One call draws one clip, so both keys carry the same id.
                                      return ExtraKeys { { "midiClipId", desktop::idVar(newId) },
                                                         { "firstCreatedMidiClipId", desktop::idVar(newId) } };
                                  });
    };
}

// Notes -----------------------------------------------------------------------------------

ToolHandler addMidiClipNote(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto midiClipId = readId(arguments, "midiClipId");
        const auto startTick = readTick(arguments, "startTick");
        const auto lengthTicks = readLength(arguments, "lengthTicks");
        const auto key = static_cast<int>(requireInt(arguments, "key", 0, 127));
        // A missing velocity becomes 100, while one that is given must lie in 1..127. Zero is left
        // out, as MIDI reads a note-on with velocity 0 as a note-off.
        const auto velocity = hasArgument(arguments, "velocity")
                                  ? static_cast<int>(requireInt(arguments, "velocity", 1, 127))
                                  : 100;
        const auto& clip = requireMidiClip(service, midiClipId);
        // Checked against the visible length rather than the source length, so a new note cannot
        // land in a part of the source that the clip does not show.
        requireNoteRangeInsideClip(clip, startTick, lengthTicks,
                                   "Note range must stay inside the visible MIDI clip length");
        // Adding takes a song tick, unlike moving or resizing a note, which take source ticks. For
        // a clip at 1920 with sourceStartTick 480, startTick 240 becomes song tick 2160 here but
        // source tick 720 there. Mixing the two up would misplace notes.
        const auto songTick = clip.timelineStartTick + startTick;

        return runArrangementEdit(service, "Add note to MIDI CLIP " + juce::String(midiClipId),
                                  "MIDI note add was rejected",
                                  [&](sequencer::SequencerArrangementEngine& arrangement) -> std::optional<ExtraKeys> {
                                      // The key and velocity are already within MIDI range, so a 0
                                      // returned here stands for a refusal by the arrangement
                                      // itself.
                                      const auto noteId = arrangement.addMidiClipNote(
                                          static_cast<std::uint64_t>(midiClipId), songTick, lengthTicks, key,
                                          velocity);
                                      if (noteId == 0)
                                          return std::nullopt;
                                      return ExtraKeys { { "noteId", desktop::idVar(noteId) } };
                                  });
    };
}

ToolHandler removeMidiClipNote(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto midiClipId = readId(arguments, "midiClipId");
        const auto noteId = readId(arguments, "noteId");
        requireMidiClip(service, midiClipId);

        // The note is not looked up first, since nothing about it is needed. A wrong noteId
        // therefore shows up as a refusal, which is why the message names both causes.
        return runArrangementEdit(service, "Remove note from MIDI CLIP " + juce::String(midiClipId),
                                  "Unknown noteId or MIDI note remove was rejected",
                                  [&](sequencer::SequencerArrangementEngine& arrangement) -> std::optional<ExtraKeys> {
                                      if (! arrangement.removeMidiClipNote(static_cast<std::uint64_t>(midiClipId),
                                                                           static_cast<std::uint64_t>(noteId)))
                                          return std::nullopt;
                                      return ExtraKeys {};
                                  });
    };
}

ToolHandler moveMidiClipNote(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto midiClipId = readId(arguments, "midiClipId");
        const auto noteId = readId(arguments, "noteId");
        const auto startTick = readTick(arguments, "startTick");
        const auto key = static_cast<int>(requireInt(arguments, "key", 0, 127));
        const auto& clip = requireMidiClip(service, midiClipId);
        // Needed for the note's length, which the caller does not send, so an unknown note can be
        // reported by itself before any gesture begins.
        const auto* note = findNote(clip, noteId);
        if (note == nullptr)
            throw ToolError("Unknown noteId");
        // Uses the note's full stored length, even when part of it was hidden before the move. A
        // note of 240 ticks in a clip of 960 can start at 720 at the latest.
        requireNoteRangeInsideClip(clip, startTick, note->lengthTicks,
                                   "Moved note range must stay inside the visible MIDI clip length");
        // Moves from clip-relative to source ticks by adding the window's start: with
        // sourceStartTick 480, startTick 240 becomes 720. The clip's place in the song plays no
        // part.
        const auto sourceTick = clip.sourceStartTick + startTick;

        return runArrangementEdit(service, "Move note in MIDI CLIP " + juce::String(midiClipId),
                                  "MIDI note move was rejected or unchanged",
                                  [&](sequencer::SequencerArrangementEngine& arrangement) -> std::optional<ExtraKeys> {
                                      // Sending a note to the position and key it already has
                                      // counts as a refusal, so the call fails and leaves no undo
                                      // step.
                                      if (! arrangement.moveMidiClipNote(static_cast<std::uint64_t>(midiClipId),
                                                                         static_cast<std::uint64_t>(noteId),
                                                                         sourceTick, key))
                                          return std::nullopt;
                                      return ExtraKeys {};
                                  });
    };
}

ToolHandler setMidiClipNoteRange(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto midiClipId = readId(arguments, "midiClipId");
        const auto noteId = readId(arguments, "noteId");
        const auto startTick = readTick(arguments, "startTick");
        const auto lengthTicks = readLength(arguments, "lengthTicks");
        const auto& clip = requireMidiClip(service, midiClipId);
        // Unlike a move, both start and length come from the caller, so the range can be checked
        // without finding the note.
        requireNoteRangeInsideClip(clip, startTick, lengthTicks,
                                   "Note range must stay inside the visible MIDI clip length");
        // A source tick, as in moveMidiClipNote, not the song tick that addMidiClipNote computes.
        const auto sourceTick = clip.sourceStartTick + startTick;

        return runArrangementEdit(service, "Change note length in MIDI CLIP " + juce::String(midiClipId),
                                  "Unknown noteId or MIDI note range was rejected or unchanged",
                                  [&](sequencer::SequencerArrangementEngine& arrangement) -> std::optional<ExtraKeys> {
                                      // This is the first place the noteId is tested, so an
                                      // unknown note, a refused range and an unchanged one share a
                                      // single error text.
                                      if (! arrangement.setMidiClipNoteRange(static_cast<std::uint64_t>(midiClipId),
                                                                             static_cast<std::uint64_t>(noteId),
                                                                             sourceTick, lengthTicks))
                                          return std::nullopt;
                                      return ExtraKeys {};
                                  });
    };
}

ToolHandler setMidiClipNoteVelocity(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto midiClipId = readId(arguments, "midiClipId");
        const auto velocity = static_cast<int>(requireInt(arguments, "velocity", 1, 127));
        // At least one selector is required, so that a call without either cannot be taken to mean
        // the whole clip.
        if (! hasArgument(arguments, "noteId") && ! hasArgument(arguments, "startTick"))
            throw ToolError("Provide noteId or startTick");
        // Kept optional because startTick 0 is a real position and could not double as "not
        // given".
        std::optional<std::int64_t> noteId;
        std::optional<std::int64_t> startTick;
        if (hasArgument(arguments, "noteId"))
            noteId = readId(arguments, "noteId");
        if (hasArgument(arguments, "startTick"))
            startTick = readTick(arguments, "startTick");

        const auto& clip = requireMidiClip(service, midiClipId);
        // The visible range excludes its end: in a clip of 960 ticks, 959 is accepted and 960
        // refused. This separates a tick outside the clip from one inside it where no note begins.
        if (startTick.has_value() && *startTick >= clip.timelineLengthTicks)
            throw ToolError("startTick must stay inside the visible MIDI clip length");
        // The ids are copied out before the edit starts, so changing velocities cannot disturb the
        // walk over the clip's notes, and a selection that matches nothing begins no gesture.
        const auto noteIds = notesForVelocity(clip, noteId, startTick);

        return runArrangementEdit(service, "Change velocity in MIDI CLIP " + juce::String(midiClipId),
                                  "MIDI note velocity was rejected or unchanged",
                                  [&](sequencer::SequencerArrangementEngine& arrangement) -> std::optional<ExtraKeys> {
                                      std::vector<std::uint64_t> changed;
                                      // Notes are tried one by one, and a refusal for one does not
                                      // stop the rest. If notes 3 and 7 are selected and only 7 is
                                      // changed, the call succeeds with "changedNoteIds" holding
                                      // 7.
                                      for (const auto id : noteIds)
                                          if (arrangement.setMidiClipNoteVelocity(
                                                  static_cast<std::uint64_t>(midiClipId), id, velocity))
                                              changed.push_back(id);
                                      // Fails only if no note at all was changed. In that case the
                                      // arrangement is as it was, which is what returning nullopt
                                      // promises to runArrangementEdit.
                                      if (changed.empty())
                                          return std::nullopt;
                                      return ExtraKeys { { "changedNoteIds", idArrayVar(changed) } };
                                  });
    };
}

} // namespace nolk::mcp::handlers
