/*
 * Turns tool arguments into pattern clips or sequence blocks on the song timeline. Both entry
 * points first validate the arguments and look up the source, then open an undo gesture in which
 * they pick a start tick, create the items one after another, store the state and build the
 * answer. Argument errors therefore surface before an undo step exists, while creation errors are
 * thrown inside the gesture. The start tick is settled once, before the first item, and moves
 * forward with each one created.
 */
#include "mcp/McpSongBlocks.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/PlaybackTarget.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpSequencerResults.h"
#include "mcp/McpSongRenderSelection.h"
#include "mcp/McpToolArguments.h"
#include "mcp/McpUndoGesture.h"
#include "mcp/ToolError.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/realtime/BarGrid.h"
#include "sequencer/realtime/TimeSignature.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::desktop
{
namespace
{
using mcp::largestToolId;
using mcp::largestToolTick;

std::int64_t repeatCountFrom(const juce::var& arguments)
{
    // An absent repeatCount means a single item; a given one must lie within 1 to 64, which also
    // bounds how many creations one call can run.
    return mcp::hasArgument(arguments, "repeatCount") ? mcp::requireInt(arguments, "repeatCount", 1, 64) : 1;
}

void refuseInsertIndex(const juce::var& arguments, const char* dropKind)
{
    // The mere presence of the argument is refused, whatever its value, so a caller is not left
    // believing that the index was honoured.
    if (mcp::hasArgument(arguments, "insertIndex"))
        throw mcp::ToolError(std::string("insertIndex is a sequence-chain SONG operation; desktop ") + dropKind
                             + " drops use timelineStartTick or append to arrangement end");
}

// Read with the other arguments, before the gesture, so that a bad value changes nothing.
std::optional<std::int64_t> requestedStartTick(const juce::var& arguments)
{
    // No value is kept apart from 0, because 0 is a valid start at the very beginning of the song,
    // whereas no value means append.
    if (! mcp::hasArgument(arguments, "timelineStartTick"))
        return std::nullopt;
    return mcp::requireInt(arguments, "timelineStartTick", 0, largestToolTick);
}

// Without a start the items go after everything already on the timeline.
std::int64_t startTickFrom(const McpSongBlockSources& sources, std::optional<std::int64_t> requested)
{
    // The content end is read when this runs, so it must be called before the call creates its own
    // items. With content ending at tick 4000 and no requested start, the first item begins at
    // 4000.
    return requested ? *requested : mcp::songTimelineContentEndTick(sources.engine.getSequencerArrangement());
}

// The pattern's stored bars in bars of the song's signature, not the pattern's own.
std::int64_t patternTimelineLength(const audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    // A pattern that can't be found gives length 0, which the caller turns into an error.
    const auto* pattern = engine.sequencerPatternEngine().findPattern(patternId);
    if (pattern == nullptr)
        return 0;
    const auto barTicks =
        sequencer::ticksPerBar(engine.getSequencerSignatureNumerator(), engine.getSequencerSignatureDenominator());
    // A two-bar pattern thus covers two bars of the song even when its own signature would make
    // them shorter or longer.
    return sequencer::lengthTicksForBars(pattern->bars, barTicks);
}

// Stores the sequencer state in the project, then plays the song with the new items.
void commitSongEdit(const McpSongBlockSources& sources)
{
    runtime::EngineSessionSequencer sequencer(sources.engine);
    // Storing comes after the last creation, so that the saved state holds the whole edit and not
    // a part of it.
    sources.session.markSequencerStateDirty(sequencer, runtime::ProjectSession::withoutPatternResync);
    refreshSongPlaybackAfterMcpTimelineEdit(sources.session, sources.engine);
}

// Removes what this call made before it reports a failure.
void deleteBlocks(sequencer::SequencerArrangementEngine& arrangement, const std::vector<std::uint64_t>& blockIds)
{
    for (const auto blockId : blockIds)
        arrangement.deleteSequenceBlock(blockId);
}

} // namespace

juce::var addSongPatternBlockFromArgs(const McpSongBlockSources& sources, const juce::var& arguments)
{
    mcp::requireFreshGeneration(arguments, static_cast<std::int32_t>(sources.session.getModelGeneration()));
    const auto patternId = static_cast<std::uint64_t>(mcp::requireInt(arguments, "patternId", 1, largestToolId));
    const auto repeatCount = repeatCountFrom(arguments);
    const auto requestedStart = requestedStartTick(arguments);
    refuseInsertIndex(arguments, "pattern");
    // Looked up before the gesture, so an unknown id opens no undo step.
    if (sources.engine.sequencerPatternEngine().findPattern(patternId) == nullptr)
        throw mcp::ToolError("Unknown patternId");

    return runInUndoGesture(McpUndoGesture::beginProject(sources.callbacks, "Add PATTERN clips to timeline"), [&] {
        auto startTick = startTickFrom(sources, requestedStart);
        const auto lengthTicks = patternTimelineLength(sources.engine, patternId);
        // A length of zero or less would leave the start where it is and stack the repeats on one
        // tick.
        if (lengthTicks <= 0)
            throw mcp::ToolError("Pattern has invalid timeline length");

        std::uint64_t firstClipId = 0;
        for (std::int64_t repeat = 0; repeat < repeatCount; ++repeat)
        {
            // With start 0, length 1000 and three repeats, the clips begin at 0, 1000 and 2000. An
            // id of 0 means that the engine refused; the throw then leaves the clips already made
            // to the gesture.
            const auto clipId = sources.engine.createSequencerPatternClips(patternId, startTick, lengthTicks);
            if (clipId == 0)
                throw mcp::ToolError("Pattern clip creation was rejected");
            // Only the first id is kept, since the result names the first clip alone; 0 serves as
            // "none so far".
            if (firstClipId == 0)
                firstClipId = clipId;
            // A created clip lies on the timeline, so its end is a valid tick.
            startTick += lengthTicks;
        }

        commitSongEdit(sources);
        return songArrangementResult(sources.session, sources.engine, 0, firstClipId);
    });
}

juce::var addSongSequenceBlockFromArgs(const McpSongBlockSources& sources, const juce::var& arguments)
{
    mcp::requireFreshGeneration(arguments, static_cast<std::int32_t>(sources.session.getModelGeneration()));
    // The range 1 to 99 is checked before the cast, so the number fits the eight bits without
    // being cut.
    const auto sequenceNumber = static_cast<std::uint8_t>(mcp::requireInt(arguments, "sequenceNumber", 1, 99));
    const auto repeatCount = repeatCountFrom(arguments);
    const auto requestedStart = requestedStartTick(arguments);
    refuseInsertIndex(arguments, "sequence");
    if (! sources.engine.sequencerSequenceEngine().hasSequence(sequenceNumber))
        throw mcp::ToolError("Unknown sequenceNumber");

    return runInUndoGesture(McpUndoGesture::beginProject(sources.callbacks, "Add SEQUENCE block to timeline"), [&] {
        auto startTick = startTickFrom(sources, requestedStart);
        auto& arrangement = sources.engine.getSequencerArrangement();
        std::vector<std::uint64_t> createdBlocks;
        for (std::int64_t repeat = 0; repeat < repeatCount; ++repeat)
        {
            // The block's length isn't passed in: the arrangement works it out from the patterns
            // and the sequence.
            const auto blockId = arrangement.createSequenceBlockFromSequence(
                sources.engine.sequencerPatternEngine(), sources.engine.sequencerSequenceEngine(), sequenceNumber,
                startTick);
            if (blockId == 0)
            {
                deleteBlocks(arrangement, createdBlocks);
                throw mcp::ToolError("Sequence block creation was rejected");
            }
            createdBlocks.push_back(blockId);

            // The block is read back for its actual start and length, from which the next start
            // follows. A block starting at 1000 with length 500 puts the next one at 1500.
            const auto* block = arrangement.findSequenceBlock(blockId);
            if (block == nullptr)
            {
                deleteBlocks(arrangement, createdBlocks);
                throw mcp::ToolError("Sequence block was created but could not be read back");
            }
            // Back to back whatever length the sequencer gave each block.
            startTick = block->timelineStartTick + block->timelineLengthTicks;
        }

        commitSongEdit(sources);
        // The front element exists here: at least one repeat runs, and a failed one throws before
        // this point.
        return songArrangementResult(sources.session, sources.engine, createdBlocks.front(), 0);
    });
}

void refreshSongPlaybackAfterMcpTimelineEdit(runtime::ProjectSession& session, audio::PadAuditionEngine& engine)
{
    // The playback target is switched to the song before the engine refreshes its song snapshot.
    session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    engine.refreshSequencerPlaybackArrangementSongSnapshot();
}

} // namespace nolk::desktop
