// The service's pattern, sequence and song results and its song-block placement: each hands the
// live session and engine to the collaborator that does the work.
#include "mcp/DesktopMcpService.h"

#include "mcp/McpSequencerResults.h"
#include "mcp/McpSongBlocks.h"

namespace nolk::desktop
{

juce::var DesktopMcpService::patternResult(long long patternId) const
{
    // Goes through the patternResultParts member, whereas sequenceResult below calls a free
    // function.
    return patternResultParts.patternResult(session, engine, patternId);
}

juce::var DesktopMcpService::sequenceResult(int sequenceNumber) const
{
    // Without desktop:: the name would find this member and not the free function.
    return desktop::sequenceResult(session, engine, sequenceNumber);
}

// The two ids are passed through unread; block ids and pad clip ids are separate arguments and
// must not be swapped, since both have the same type.
juce::var DesktopMcpService::songArrangementResult(unsigned long long firstCreatedBlockId,
                                                   unsigned long long firstCreatedPadClipId) const
{
    return songResultParts.songArrangementResult(session, engine, firstCreatedBlockId, firstCreatedPadClipId);
}

juce::var DesktopMcpService::eventVar(const sequencer::PadEvent& event)
{
    return desktop::eventVar(event);
}

// The phrase is a pointer and so may be null by its type, while pattern and metrics must exist.
juce::var DesktopMcpService::activeStepsVar(const sequencer::PadPhrase* phrase, const sequencer::Pattern& pattern,
                                            const sequencer::PatternMetrics& metrics)
{
    return desktop::activeStepsVar(phrase, pattern, metrics);
}

juce::var DesktopMcpService::addSongPatternBlockFromArgs(const juce::var& arguments)
{
    // The braces build the context argument in place from session, engine and callbacks; their
    // order must match that type's members.
    return desktop::addSongPatternBlockFromArgs({ session, engine, callbacks }, arguments);
}

juce::var DesktopMcpService::addSongSequenceBlockFromArgs(const juce::var& arguments)
{
    return desktop::addSongSequenceBlockFromArgs({ session, engine, callbacks }, arguments);
}

// Belongs after an edit to the timeline, not before it, since it works from the session and engine
// as they stand.
void DesktopMcpService::refreshSongPlaybackAfterMcpTimelineEdit() const
{
    desktop::refreshSongPlaybackAfterMcpTimelineEdit(session, engine);
}

} // namespace nolk::desktop
