/*
 * Moves or removes one timeline item, found by its kind and id, as a single project step. A
 * handler checks the generation, reads the address, makes sure the item exists, builds the step
 * name and passes the arrangement call as a lambda to editArrangement. There a throw restores the
 * project, a false drops the step, and a true goes on to mark the state, refresh a song target and
 * build the answer. The two placing tools only forward their arguments to the service.
 */
#include "mcp/tools/McpTimelineItemHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/PlaybackTarget.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpToolArguments.h"
#include "mcp/McpUndoGesture.h"
#include "mcp/ToolError.h"
#include "platform/UnicodeText.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <cstdint>
#include <optional>

namespace nolk::mcp::handlers
{
namespace
{
// The switches below list every kind and have no default. A new kind needs a case in requireItem,
// removeItem and the move lambda, and a text in readItemAddress, whose last branch would otherwise
// take it for a MIDI clip.
enum class ItemKind
{
    sequenceBlock,
    padClip,
    audioClip,
    midiClip,
};

// An id is only looked up among items of its kind, so the two always travel together.
struct ItemAddress
{
    ItemKind kind;
    std::uint64_t itemId;
    // Used for the undo step's name only; no decision depends on it.
    juce::String kindLabel; // "PAD CLIP"
};

ItemAddress readItemAddress(const juce::var& arguments)
{
    // Read first, so a bad kind is reported before the id is looked at.
    const auto kindText = requireOneOf(requireString(arguments, "kind"),
                                       { "sequence_block", "pad_clip", "audio_clip", "midi_clip" }, "kind");
    const auto itemId = static_cast<std::uint64_t>(requireInt(arguments, "itemId", 1, largestToolId));
    // The last branch has no test of its own; it relies on requireOneOf having let through only
    // the four texts above.
    const auto kind = kindText == "sequence_block" ? ItemKind::sequenceBlock
                      : kindText == "pad_clip"     ? ItemKind::padClip
                      : kindText == "audio_clip"   ? ItemKind::audioClip
                                                   : ItemKind::midiClip;
    // "pad_clip" becomes "pad clip" and then "PAD CLIP", so step names need no table of their own.
    return { kind, itemId, platform::upperCaseText(kindText.replaceCharacter('_', ' ')) };
}

// Refuses an id that no item of the kind has.
void requireItem(const sequencer::SequencerArrangementEngine& arrangement, const ItemAddress& item)
{
    // The message names the id by its kind ("Unknown padClipId") although the argument is called
    // itemId, so the caller sees which list was searched. Callers run this before opening a step.
    switch (item.kind)
    {
        case ItemKind::sequenceBlock:
            if (arrangement.findSequenceBlock(item.itemId) == nullptr)
                throw ToolError("Unknown sequenceBlockId");
            return;
        case ItemKind::padClip:
            if (arrangement.findPadClip(item.itemId) == nullptr)
                throw ToolError("Unknown padClipId");
            return;
        case ItemKind::audioClip:
            if (arrangement.findAudioClip(item.itemId) == nullptr)
                throw ToolError("Unknown audioClipId");
            return;
        case ItemKind::midiClip:
            if (arrangement.findMidiClip(item.itemId) == nullptr)
                throw ToolError("Unknown midiClipId");
            return;
    }
}

// Runs the arrangement edit as one project step. The arrangement checks before it changes
// anything, so a refusal drops the step without restoring a project it never touched.
template <typename Edit>
juce::var editArrangement(desktop::DesktopMcpService& service, const juce::String& stepName, const char* rejection,
                          Edit edit)
{
    // The step is open from here on, so a caller must have finished its own checks before calling.
    auto gesture = service.beginProjectEdit(stepName);
    bool edited = false;
    try
    {
        // The edit must answer whether it changed the arrangement; that answer alone decides
        // between keeping and dropping the step.
        edited = edit(service.audioEngine().getSequencerArrangement());
    }
    catch (...)
    {
        // An edit that threw may have stopped halfway, so here the project is put back before the
        // same exception goes on to the caller.
        gesture.cancelAndRestore();
        throw;
    }
    if (! edited)
    {
        // The false carries no reason, so the error uses the text the tool passed in.
        gesture.cancel();
        throw ToolError(rejection);
    }

    // The gesture is handed over and must not be used here afterwards; a throw in the lambda is
    // now runInUndoGesture's to handle.
    return desktop::runInUndoGesture(std::move(gesture), [&] {
        auto& session = service.projectSession();
        runtime::EngineSessionSequencer sequencer(service.audioEngine());
        session.markSequencerStateDirty(sequencer, runtime::ProjectSession::withoutPatternResync);
        // The playback target stays what it was; only a playing song needs the new layout.
        if (session.getActivePlaybackTarget().isSong())
            service.audioEngine().refreshSequencerPlaybackArrangementSongSnapshot();
        return service.songArrangementResult(0, 0);
    });
}

// Returns the arrangement's own answer, and a false turns into the tool's rejection text. For a
// pad clip the call that keeps the surrounding block is chosen, so removing a block takes its own
// kind and id.
bool removeItem(sequencer::SequencerArrangementEngine& arrangement, const ItemAddress& item)
{
    switch (item.kind)
    {
        case ItemKind::sequenceBlock: return arrangement.deleteSequenceBlock(item.itemId);
        case ItemKind::padClip: return arrangement.deletePadClipPreservingSequenceBlock(item.itemId);
        case ItemKind::audioClip: return arrangement.deleteAudioClip(item.itemId);
        case ItemKind::midiClip: return arrangement.deleteMidiClip(item.itemId);
    }
    // Reached only if kind holds none of the four values; it then counts as a refusal.
    return false;
}

// The verb goes into the step name and nowhere else, so delete and erase remove an item in the
// same way. Both texts are held as bare pointers and must be literals or live as long as the
// handler.
ToolHandler removalTool(desktop::DesktopMcpService& service, const char* verb, const char* rejection)
{
    return [&service, verb, rejection](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto item = readItemAddress(arguments);
        requireItem(service.audioEngine().getSequencerArrangement(), item);
        // With the verb "Delete" and pad clip 42 this reads "Delete PAD CLIP 42".
        const auto stepName = juce::String(verb) + " " + item.kindLabel + " " + juce::String(item.itemId);
        // Capturing item by reference is enough, since editArrangement runs the lambda before it
        // returns.
        return editArrangement(service, stepName, rejection, [&item](sequencer::SequencerArrangementEngine& a) {
            return removeItem(a, item);
        });
    };
}

} // namespace

// No generation check or undo step is made at this level; the arguments go to the service as they
// came.
ToolHandler songAddPatternBlock(desktop::DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) { return service.addSongPatternBlockFromArgs(arguments); };
}

ToolHandler songAddSequenceBlock(desktop::DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) { return service.addSongSequenceBlockFromArgs(arguments); };
}

ToolHandler moveTimelineItem(desktop::DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto item = readItemAddress(arguments);
        // Required here, unlike in the import tools, where a missing tick means 0.
        const auto startTick = requireInt(arguments, "timelineStartTick", 0, largestToolTick);
        std::optional<std::uint64_t> laneId;
        // For the other kinds the argument is ignored, not refused, and its value is not even
        // read. The optional keeps "no lane given" apart from every id.
        if (item.kind == ItemKind::audioClip && hasArgument(arguments, "destinationAudioLaneId"))
            laneId = static_cast<std::uint64_t>(requireInt(arguments, "destinationAudioLaneId", 1, largestToolId));

        // Const, because everything up to the step only looks; the lambda is given the changeable
        // arrangement.
        const auto& arrangement = service.audioEngine().getSequencerArrangement();
        requireItem(arrangement, item);
        if (laneId && arrangement.findAudioLane(*laneId) == nullptr)
            throw ToolError("Unknown destinationAudioLaneId");

        // Audio clip 7 sent to tick 1920 gives "Move AUDIO CLIP 7 to tick 1920"; a new lane is not
        // mentioned.
        const auto stepName = "Move " + item.kindLabel + " " + juce::String(item.itemId) + " to tick "
                              + juce::String(startTick);
        // The arrangement's false does not tell a forbidden move from one that changes nothing, so
        // the text names both.
        return editArrangement(service, stepName, "Timeline item move was rejected or unchanged",
                               [&](sequencer::SequencerArrangementEngine& a) {
                                   switch (item.kind)
                                   {
                                       case ItemKind::sequenceBlock: return a.moveSequenceBlock(item.itemId, startTick);
                                       case ItemKind::padClip: return a.movePadClip(item.itemId, startTick);
                                       case ItemKind::audioClip:
                                           // With a lane, lane and tick change in one call, so no
                                           // half-moved clip exists if the move is refused.
                                           return laneId ? a.moveAudioClipToLane(item.itemId, *laneId, startTick)
                                                         : a.moveAudioClip(item.itemId, startTick);
                                       case ItemKind::midiClip: return a.moveMidiClip(item.itemId, startTick);
                                   }
                                   return false;
                               });
    };
}

ToolHandler deleteTimelineItem(desktop::DesktopMcpService& service)
{
    return removalTool(service, "Delete", "Timeline item delete was rejected");
}

ToolHandler eraseTimelineItem(desktop::DesktopMcpService& service)
{
    return removalTool(service, "Erase", "Timeline item erase was rejected");
}

} // namespace nolk::mcp::handlers
